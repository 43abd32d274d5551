#pragma once

#include "link/Transport.h"
#include "link/FtpClient.h"

#include <QThread>

#include <atomic>

namespace vakto {

// Where the FTP link goes and how: host, port, account, passive data connections, TLS with an
// optional pinned certificate, the time-outs, and the folder the uploads go to.
struct FtpLinkSettings {
    QString host;
    int port = 21;
    QString user;
    bool passive = false;
    bool tls = false;
    QString tlsFingerprint;
    bool tlsData = true;  // with TLS: the data connections protected too
    QString remoteDir;
    FtpTimeouts timeouts;
};

class FtpWorker;

// The page-server link over FTP. The blocking FTP client runs on a thread of its own; the
// caller's thread hands it the password, or the bytes to store and their remote name, and gets
// the outcome back through a queued signal. Open is the log-in and the change to the remote
// folder; a failed change of folder leaves the connection open for the caller to close.
class FtpTransport : public Transport {
    Q_OBJECT

public:
    explicit FtpTransport(const FtpLinkSettings& settings, QObject* parent = nullptr);
    // Cancels what runs (within about a second) and leaves the link's thread to the next
    // transport.
    ~FtpTransport() override;

    void Open(const QString& password) override;
    void Store(const QByteArray& bytes, const QString& remoteName) override;
    void KeepAlive() override;
    void Close() override;
    void Cancel() override;
    bool Running() const override { return running_; }

private:
    // Starts an operation on the link's thread.
    template <class F>
    void Run(F&& operation);
    void OnWorkerFinished(Transport::Outcome outcome, const LinkFailure& failure);

    QThread* thread_ = nullptr;    // lasts as long as the process
    FtpWorker* worker_ = nullptr;  // lives on thread_
    std::atomic<bool> cancel_{false};
    bool running_ = false;
};

}  // namespace vakto
