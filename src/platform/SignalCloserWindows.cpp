#include "platform/SignalCloser.h"

#include <QWinEventNotifier>

#include <cstdint>

namespace vakto {

// Windows reports the console's close events through an event handle.
QObject* SignalCloser::WatchReadEnd() {
    auto* notifier = new QWinEventNotifier(reinterpret_cast<void*>(static_cast<std::intptr_t>(readEnd_)), this);
    connect(notifier, &QWinEventNotifier::activated, this, &SignalCloser::ReadSignal);
    return notifier;
}

}  // namespace vakto
