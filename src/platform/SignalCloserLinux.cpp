#include "platform/SignalCloser.h"

#include <QSocketNotifier>

namespace vakto {

// The signal handler writes to a pipe.
QObject* SignalCloser::WatchReadEnd() {
    auto* notifier = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalCloser::ReadSignal);
    return notifier;
}

}  // namespace vakto
