#pragma once

#include <QObject>

#include <functional>

namespace vakto {

// Turns SIGTERM, SIGHUP and SIGINT into a call on the Qt event loop (the main window's close,
// so the settings are saved as on any close). The signal handler (platform::InstallCloseSignals)
// only requests the stop, which ends a running network wait within one slice, and writes one byte
// to a pipe (on Windows: sets an event); the notifier reads it on the event loop. One instance at
// a time. The notifier is each system's own (SignalCloserLinux.cpp, SignalCloserWindows.cpp).
class SignalCloser : public QObject {
    Q_OBJECT

public:
    explicit SignalCloser(std::function<void()> onSignal, QObject* parent = nullptr);
    ~SignalCloser() override;

    // False when the pipe or the handlers could not be set up.
    bool IsActive() const { return notifier_ != nullptr; }
    // The last signal number received (0 none yet).
    int LastSignal() const { return lastSignal_; }

private:
    // Each system's file: a notifier, child of this, that calls ReadSignal when the read end
    // (platform::InstallCloseSignals) has something to read.
    QObject* WatchReadEnd();
    void ReadSignal();

    std::function<void()> onSignal_;
    QObject* notifier_ = nullptr;
    int readEnd_ = -1;
    int lastSignal_ = 0;
};

}  // namespace vakto
