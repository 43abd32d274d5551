#pragma once

namespace vakto {

// How the server connection shows itself in the window.
class ConnectionIndicator {
public:
    virtual ~ConnectionIndicator() = default;
    // On: caption "C&onn." on green; off: "Disc&on" on red. Changes no value.
    virtual void ShowConnectionState(bool on) = 0;
    // A blocking network call starts (true) or ends (false): the window shows the busy cursor.
    virtual void NetworkBusy(bool /*busy*/) {}
};

}  // namespace vakto
