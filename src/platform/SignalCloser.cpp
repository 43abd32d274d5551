#include "platform/SignalCloser.h"

#include "platform/Platform.h"

#ifdef Q_OS_WIN
#include <QWinEventNotifier>
#else
#include <QSocketNotifier>
#endif

#include <cstdint>

namespace vakto {

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    readEnd_ = platform::InstallCloseSignals();
    if (readEnd_ < 0) return;  // another closer is installed already, or no pipe
#ifdef Q_OS_WIN
    // Windows reports the console's close events through an event handle.
    auto* notifier = new QWinEventNotifier(reinterpret_cast<void*>(static_cast<std::intptr_t>(readEnd_)), this);
    connect(notifier, &QWinEventNotifier::activated, this, &SignalCloser::ReadSignal);
#else
    auto* notifier = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SignalCloser::ReadSignal);
#endif
    notifier_ = notifier;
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
