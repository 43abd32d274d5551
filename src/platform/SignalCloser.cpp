#include "platform/SignalCloser.h"

#include "platform/Platform.h"

namespace vakto {

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    readEnd_ = platform::InstallCloseSignals();
    if (readEnd_ < 0) return;  // another closer is installed already, or no pipe
    notifier_ = WatchReadEnd();
}

SignalCloser::~SignalCloser() {
    if (notifier_ == nullptr) return;
    delete notifier_;
    notifier_ = nullptr;
    platform::RemoveCloseSignals();
}

void SignalCloser::ReadSignal() {
    // Several signals may have arrived; one close is enough for all of them.
    const int last = platform::TakeCloseSignals(readEnd_);
    if (last == 0) return;
    lastSignal_ = last;
    if (onSignal_) onSignal_();
}

}  // namespace vakto
