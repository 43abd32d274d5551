#include "platform/SignalCloser.h"

#include "platform/StopRequest.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vakto {

namespace {

constexpr int HandledSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int SignalCount = sizeof(HandledSignals) / sizeof(HandledSignals[0]);

// The write end is all the handler touches; -1 while no closer is installed.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
struct sigaction previous[SignalCount];

// Async-signal-safe: a flag that ends a running network wait, and one write of one byte,
// errno kept.
extern "C" void OnSignal(int number) {
    const int saved = errno;
    networkwait::RequestStop();
    const int fd = writeEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

SignalCloser::SignalCloser(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (writeEnd >= 0) return;  // another closer is already installed
    int fds[2];
    if (::pipe(fds) != 0) return;
    for (int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    readEnd = fds[0];
    writeEnd = fds[1];

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < SignalCount; ++i) ::sigaction(HandledSignals[i], &action, &previous[i]);

    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalCloser::ReadSignal);
}

SignalCloser::~SignalCloser() {
    if (notifier_ == nullptr) return;
    for (int i = 0; i < SignalCount; ++i) ::sigaction(HandledSignals[i], &previous[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    const int fd = writeEnd;
    writeEnd = -1;
    ::close(fd);
    ::close(readEnd);
    readEnd = -1;
}

void SignalCloser::ReadSignal() {
    // Several signals may have arrived; one close is enough for all of them.
    unsigned char bytes[16];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
        if (n <= 0) break;
        lastSignal_ = bytes[n - 1];
        any = true;
    }
    if (any && onSignal_) onSignal_();
}

}  // namespace vakto
