#include "link/FtpWaits.h"

#include "link/FtpClient.h"
#include "link/LinkLog.h"
#include "platform/Platform.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace vakto {

namespace {

// The cancel flag of the client whose operation runs on this thread (set for the length of each
// operation).
thread_local const std::atomic<bool>* activeCancel = nullptr;

struct LookupResult {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<quint32> addresses;
};

}  // namespace

CancelScope::CancelScope(const std::atomic<bool>* flag) : saved_(activeCancel) { activeCancel = flag; }

CancelScope::~CancelScope() { activeCancel = saved_; }

int NextSlice(const QDeadlineTimer& deadline) {
    if (platform::StopRequested()) {
        qCDebug(lcLink) << "network wait ended: the program is closing";
        throw FtpError("FTP: the wait was stopped", FtpFailureKind::Cancelled);
    }
    if (activeCancel != nullptr && activeCancel->load()) {
        qCDebug(lcLink) << "network wait ended: the operation was cancelled";
        throw FtpError("FTP: the operation was cancelled", FtpFailureKind::Cancelled);
    }
    const qint64 left = deadline.remainingTime();
    if (left == 0) return 0;
    if (left < 0) return SliceMs;
    return static_cast<int>(std::min<qint64>(left, SliceMs));
}

std::vector<QHostAddress> LookUpHost(const QString& host, const QDeadlineTimer& deadline, int waitMs) {
    QHostAddress literal;
    if (literal.setAddress(host)) return {literal};
    const QByteArray name = QUrl::toAce(host);
    if (name.isEmpty()) throw FtpError("FTP: invalid host name", FtpFailureKind::HostUnknown, "connect");

    auto result = std::make_shared<LookupResult>();
    try {
        std::thread([result, name] {
            std::vector<std::uint32_t> addresses = platform::LookUpIPv4(name);
            std::lock_guard<std::mutex> lock(result->mutex);
            result->addresses.assign(addresses.begin(), addresses.end());
            result->finished = true;
            result->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        throw FtpError("FTP: cannot start the host name lookup", FtpFailureKind::Other, "connect");
    }
    for (;;) {
        const int slice = NextSlice(deadline);
        if (slice == 0)
            throw FtpError("FTP: no host name lookup result within the connect time-out",
                           FtpFailureKind::LookupNoAnswer, "connect", 0, waitMs);
        std::unique_lock<std::mutex> lock(result->mutex);
        if (result->done.wait_for(lock, std::chrono::milliseconds(slice),
                                  [&] { return result->finished; })) {
            std::vector<QHostAddress> out;
            for (quint32 a : result->addresses) out.emplace_back(a);
            if (out.empty()) throw FtpError("FTP: the host name is not known", FtpFailureKind::HostUnknown, "connect");
            return out;
        }
    }
}

}  // namespace vakto
