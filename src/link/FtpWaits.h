#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <vector>

// The bounded waits of the FTP client. Every wait runs in short slices; before each slice a stop
// request of the program, or a cancel of the client's operation, ends it with an FtpError
// (Cancelled).
namespace vakto {

// Length of one slice of a wait, in milliseconds: a stop or a cancel ends a wait this soon.
inline constexpr int SliceMs = 100;

// Makes flag the cancel flag of the waits on this thread for as long as it lives (the length of
// one operation of a client); a client is used by one thread at a time.
class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* saved_;
};

// The length of the next slice of a wait that ends at the deadline, 0 when it has passed.
// Throws FtpError (Cancelled) when the program is closing or the operation was cancelled.
int NextSlice(const QDeadlineTimer& deadline);

// The host's IPv4 addresses (a literal address as it is), looked up on a helper thread so that
// the wait for them is bounded by the deadline and sliced like every other wait. A lookup that
// outlives its wait finishes on its own and is thrown away. Throws FtpError: HostUnknown,
// LookupNoAnswer (waitMs is the wait that ran out), Cancelled.
std::vector<QHostAddress> LookUpHost(const QString& host, const QDeadlineTimer& deadline, int waitMs);

}  // namespace vakto
