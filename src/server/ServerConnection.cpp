#include "server/ServerConnection.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "journal/MessageRecord.h"
#include "server/NetworkWait.h"
#include "server/ServerLog.h"

namespace vakto {

// The window shows the busy cursor while a blocking network call runs; the connection knows
// that a call is running, so that nothing let through during its wait starts another one.
class ServerConnection::NetworkBusyScope {
public:
    explicit NetworkBusyScope(ServerConnection& connection) : connection_(connection) {
        ++connection_.inCall_;
        connection_.indicator_.NetworkBusy(true);
    }
    ~NetworkBusyScope() {
        --connection_.inCall_;
        connection_.indicator_.NetworkBusy(false);
    }
    NetworkBusyScope(const NetworkBusyScope&) = delete;
    NetworkBusyScope& operator=(const NetworkBusyScope&) = delete;

private:
    ServerConnection& connection_;
};

QString RemoteFileName(const QString& uploadBase, int msgCount) {
    return uploadBase + QLatin1Char('_') + QString::asprintf("%.3d", msgCount) +
           QStringLiteral(".txt");
}

ServerConnection::ServerConnection(StationState& state, const Journal& journal, FtpClient& ftp,
                                   ConnectionIndicator& indicator, OutgoingStatus& status)
    : state_(state), journal_(journal), ftp_(ftp), indicator_(indicator), status_(status) {
    // A coarse timer would round the 320.1 s period to whole seconds.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(FirstKeepAliveMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Timer_KeepAliveTimer(); });
}

void ServerConnection::RestartKeepAlive() {
    timer_.stop();
    timer_.setInterval(FirstKeepAliveMs);
    state_.KeepAliveStage = KeepAliveStage::First;
    timer_.start();
}

void ServerConnection::Drop() {
    ftp_.Disconnect();
    state_.Connected = Connected::No;
    indicator_.ShowConnectionState(false);
}

void ServerConnection::ConnectServer(bool mayReconnect) {
    if (inCall_ > 0) return;
    // A server or security setting that cannot be used as it stands: nothing goes on the wire
    // (never a clear-text log-in in place of TLS). It counts as a failed log-in.
    if (!state_.ConnectionBlocked.isEmpty()) {
        Drop();
        journal_.MarkQueuedDelayed();
        return;
    }
    ftp_.setPassword(state_.ServerPassword);
    try {
        NetworkBusyScope busy(*this);
        ftp_.Connect();
    } catch (const FtpError& error) {
        // A failed connect or log-in leaves the keep-alive timer as it was.
        Drop();
        journal_.MarkQueuedDelayed();
        if (dynamic_cast<const FtpLogInRefused*>(&error) != nullptr && logInRefused_) logInRefused_();
        return;
    }
    state_.Connected = Connected::Yes;
    indicator_.ShowConnectionState(true);

    // The records that waited are marked delayed before they go up. When the journal files
    // cannot be written, nothing is uploaded: the connection goes down again, the queue stays,
    // and the file error goes on to the error box. (Staying logged in here would leave the
    // client outside the input directory and without a keep-alive period.)
    try {
        journal_.MarkQueuedDelayed();
    } catch (const VaktoError&) {
        Drop();
        throw;
    }
    RestartKeepAlive();

    try {
        NetworkBusyScope busy(*this);
        ftp_.ChangeDir(RemoteInputDir);
    } catch (const FtpError&) {
        // The keep-alive period restarted above runs on.
        Drop();
        journal_.MarkQueuedDelayed();
        return;
    }
    UploadQueue(mayReconnect);
}

void ServerConnection::UploadQueue(bool mayReconnect) {
    if (inCall_ > 0) return;
    if (state_.Connected != Connected::Yes || !FileExists(journal_.OutgoingQueue())) return;
    const QString remoteName = RemoteFileName(state_.UploadBase, state_.MsgCount);
    try {
        {
            NetworkBusyScope busy(*this);
            ftp_.Put(journal_.OutgoingQueue(), remoteName);
        }
        RestartKeepAlive();
        // Only now, with the store confirmed by the server, the queue file goes. A queue file
        // that cannot be removed fails the upload like a failed store: the records stay
        // queued, so nothing is lost, and the post that started the upload is complete.
        RemoveQueueFile();
    } catch (const std::exception& error) {
        // The FTP client traced its own failures; a queue file that could not be removed is
        // traced here (its path and the system's reason, nothing of the server).
        if (dynamic_cast<const FtpError*>(&error) == nullptr)
            qCDebug(lcServer) << "upload failed:" << error.what();
        // The queue stays on disk, its records marked delayed; one fresh log-in tries again.
        Drop();
        journal_.MarkQueuedDelayed();
        // A program that is closing does not log in again.
        if (mayReconnect && !networkwait::StopRequested()) ConnectServer(false);
        return;
    }
    status_.UpdateOutgoingStatus();
}

void ServerConnection::RemoveQueueFile() { DeleteFileIfExists(journal_.OutgoingQueue()); }

void ServerConnection::Timer_KeepAliveTimer() {
    if (inCall_ > 0) return;  // a tick let through during a network wait
    switch (state_.KeepAliveStage) {
    case KeepAliveStage::First:
        timer_.stop();
        timer_.setInterval(SecondKeepAliveMs);
        state_.KeepAliveStage = KeepAliveStage::Second;
        timer_.start();
        try {
            NetworkBusyScope busy(*this);
            ftp_.Noop();
        } catch (const FtpError&) {
            // The control connection stays as the failure left it; the stage-2 tick closes it.
            indicator_.ShowConnectionState(false);
            state_.Connected = Connected::No;
        }
        break;
    case KeepAliveStage::Second:
        timer_.stop();
        Drop();
        break;
    default:
        break;
    }
}

void ServerConnection::DisconnectByOperator() { Drop(); }

}  // namespace vakto
