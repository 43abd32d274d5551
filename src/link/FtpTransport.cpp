#include "link/FtpTransport.h"

#include "link/LinkLog.h"

#include <QMetaObject>
#include <QMutex>
#include <QSemaphore>

#include <memory>
#include <vector>

namespace vakto {

namespace {

// The FTP client's failure in the link's terms.
LinkFailure FailureOf(const FtpError& error, LinkFailure::Step step) {
    using Reason = LinkFailure::Reason;
    LinkFailure failure;
    failure.step = step;
    failure.replyCode = error.ReplyCode();
    failure.waitedMs = error.WaitedMs();
    const std::string& ftpStep = error.Step();
    const bool tlsStep = ftpStep == "AUTH" || ftpStep == "PBSZ" || ftpStep == "PROT";
    switch (error.Kind()) {
    case FtpFailureKind::Other: failure.reason = Reason::Unknown; break;
    case FtpFailureKind::Refused:
        failure.reason = dynamic_cast<const FtpLogInRefused*>(&error) ? Reason::PasswordRefused
                         : tlsStep                                    ? Reason::TlsRefused
                                                                      : Reason::Refused;
        break;
    case FtpFailureKind::NoAnswer: failure.reason = Reason::NoAnswer; break;
    case FtpFailureKind::ConnectionRefused: failure.reason = Reason::ConnectionRefused; break;
    case FtpFailureKind::HostUnknown: failure.reason = Reason::HostUnknown; break;
    case FtpFailureKind::LookupNoAnswer: failure.reason = Reason::LookupNoAnswer; break;
    case FtpFailureKind::Closed: failure.reason = Reason::Closed; break;
    case FtpFailureKind::NoDataConnection: failure.reason = Reason::NoDataConnection; break;
    case FtpFailureKind::TlsFailed: failure.reason = Reason::TlsFailed; break;
    case FtpFailureKind::CertificateMismatch: failure.reason = Reason::CertificateMismatch; break;
    case FtpFailureKind::NoTlsSupport: failure.reason = Reason::NoTlsSupport; break;
    case FtpFailureKind::BadReply: failure.reason = Reason::BadReply; break;
    case FtpFailureKind::StillOpen: failure.reason = Reason::StillOpen; break;
    case FtpFailureKind::Cancelled: failure.reason = Reason::Cancelled; break;
    }
    return failure;
}

// The link's threads last as long as the process: a transport that goes away leaves its thread
// idle in its event loop for the next transport, and no link thread ever ends before the
// process does. Under Wine, a thread that has run the network code and then ended leaves the
// C++ runtime's own teardown at process exit waiting for ever (the process lingers without a
// window after its window closed); an idle thread that the process's end takes with it does not.
class LinkThreads {
public:
    // An idle thread, or a new one started for the link.
    static QThread* Take() {
        {
            QMutexLocker lock(&Mutex());
            if (!Idle().empty()) {
                QThread* thread = Idle().back();
                Idle().pop_back();
                return thread;
            }
        }
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("vakto link"));
        thread->start();
        return thread;
    }
    // The thread's transport is gone and nothing of it runs there any more.
    static void Give(QThread* thread) {
        QMutexLocker lock(&Mutex());
        Idle().push_back(thread);
    }

private:
    // Never destroyed: the threads run until the process ends.
    static QMutex& Mutex() {
        static auto* mutex = new QMutex;
        return *mutex;
    }
    static std::vector<QThread*>& Idle() {
        static auto* idle = new std::vector<QThread*>;
        return *idle;
    }
};

}  // namespace

// The FTP client and the operations on it, on the link's own thread.
class FtpWorker : public QObject {
    Q_OBJECT

public:
    FtpWorker(const FtpLinkSettings& settings, const std::atomic<bool>* cancel)
        : settings_(settings), cancel_(cancel) {}

    void Open(const QString& password) {
        FtpClient& ftp = Client();
        ftp.SetPassword(password);
        try {
            ftp.Connect();
        } catch (const FtpLogInRefused& error) {
            emit Finished(Transport::Outcome::LogInRefused, FailureOf(error, LinkFailure::Step::LogIn));
            return;
        } catch (const FtpError& error) {
            emit Finished(Transport::Outcome::Failed, FailureOf(error, LinkFailure::Step::LogIn));
            return;
        }
        try {
            ftp.ChangeDir(settings_.remoteDir);
        } catch (const FtpError& error) {
            emit Finished(Transport::Outcome::FailedAfterOpen, FailureOf(error, LinkFailure::Step::Folder));
            return;
        }
        emit Finished(Transport::Outcome::Done, {});
    }

    void Store(const QByteArray& bytes, const QString& remoteName) {
        Report(LinkFailure::Step::Upload, [&] { Client().Put(bytes, remoteName); });
    }

    void KeepAlive() {
        Report(LinkFailure::Step::KeepAlive, [&] { Client().Noop(); });
    }

    void Close() {
        // Before the first operation there is no client, and none is made just to close it. No
        // Finished follows, since Close does not set running_.
        if (ftp_) ftp_->Disconnect();
    }

signals:
    void Finished(vakto::Transport::Outcome outcome, const vakto::LinkFailure& failure);

private:
    // Made on the link's thread, where its sockets live.
    FtpClient& Client() {
        if (!ftp_) {
            ftp_ = std::make_unique<FtpClient>(settings_.timeouts);
            ftp_->SetHost(settings_.host);
            ftp_->SetPort(settings_.port);
            ftp_->SetUser(settings_.user);
            ftp_->SetPassive(settings_.passive);
            ftp_->SetTls(settings_.tls);
            ftp_->SetTlsFingerprint(settings_.tlsFingerprint);
            ftp_->SetTlsData(settings_.tlsData);
            ftp_->SetCancelFlag(cancel_);
        }
        return *ftp_;
    }

    template <class F>
    void Report(LinkFailure::Step step, F&& operation) {
        try {
            operation();
        } catch (const FtpError& error) {
            emit Finished(Transport::Outcome::Failed, FailureOf(error, step));
            return;
        }
        emit Finished(Transport::Outcome::Done, {});
    }

    FtpLinkSettings settings_;
    const std::atomic<bool>* cancel_;
    std::unique_ptr<FtpClient> ftp_;
};

FtpTransport::FtpTransport(const FtpLinkSettings& settings, QObject* parent) : Transport(parent) {
    qRegisterMetaType<LinkFailure>();
    thread_ = LinkThreads::Take();
    worker_ = new FtpWorker(settings, &cancel_);
    worker_->moveToThread(thread_);
    connect(worker_, &FtpWorker::Finished, this, &FtpTransport::OnWorkerFinished, Qt::QueuedConnection);
}

FtpTransport::~FtpTransport() {
    cancel_.store(true);
    // The worker and its client go on the link's thread, which then waits for the next
    // transport. A running wait sees the cancel within one slice.
    auto gone = std::make_shared<QSemaphore>();
    FtpWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, gone] {
        delete worker;
        gone->release();
    });
    if (gone->tryAcquire(1, 5000))
        LinkThreads::Give(thread_);
    else
        qCWarning(lcLink) << "the link's thread did not finish its operation in time";
}

template <class F>
void FtpTransport::Run(F&& operation) {
    // A refused operation emits no Finished; the one that runs still reports its own.
    if (running_) {
        qCWarning(lcLink) << "a link operation was asked for while another runs";
        return;
    }
    running_ = true;
    // The last operation has reported: its cancel is over.
    cancel_.store(false);
    QMetaObject::invokeMethod(worker_, std::forward<F>(operation), Qt::QueuedConnection);
}

void FtpTransport::Open(const QString& password) {
    FtpWorker* worker = worker_;
    Run([worker, password] { worker->Open(password); });
}

void FtpTransport::Store(const QByteArray& bytes, const QString& remoteName) {
    FtpWorker* worker = worker_;
    // The lambda holds its own copies, because the caller has returned by the time it runs.
    Run([worker, bytes, remoteName] { worker->Store(bytes, remoteName); });
}

void FtpTransport::KeepAlive() {
    FtpWorker* worker = worker_;
    Run([worker] { worker->KeepAlive(); });
}

void FtpTransport::Close() {
    if (running_) cancel_.store(true);
    FtpWorker* worker = worker_;
    // Posting order counts: PageServerLink may call Open right after Close, and the disconnect
    // must run first.
    QMetaObject::invokeMethod(worker, [worker] { worker->Close(); }, Qt::QueuedConnection);
}

void FtpTransport::Cancel() {
    if (running_) cancel_.store(true);
}

void FtpTransport::OnWorkerFinished(Transport::Outcome outcome, const LinkFailure& failure) {
    running_ = false;
    if (outcome != Outcome::Done) SetLastFailure(failure);
    emit Finished(outcome);
}

}  // namespace vakto

#include "FtpTransport.moc"
