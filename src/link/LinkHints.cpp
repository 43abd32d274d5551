#include "link/LinkHints.h"

#include <QStringList>

namespace vakto {

namespace {

QString StepNoun(LinkFailure::Step step) {
    switch (step) {
    case LinkFailure::Step::LogIn: return QStringLiteral("the log-in");
    case LinkFailure::Step::Folder: return QStringLiteral("the change to the input folder");
    case LinkFailure::Step::Upload: return QStringLiteral("the upload");
    case LinkFailure::Step::KeepAlive: return QStringLiteral("the keep-alive");
    }
    return QStringLiteral("the log-in");
}

// "8 s", "1.5 s"; empty for no wait.
QString Seconds(int ms) {
    if (ms <= 0) return {};
    if (ms % 1000 == 0) return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 s").arg(QString::number(ms / 1000.0, 'f', ms % 100 == 0 ? 1 : 2));
}

// Of two whole sentences, the one that names the reply code (%1 the code, %2 the time) when
// the step got one, else the one without it (%1 the time).
QString WithReplyCode(int code, const QString& withCode, const QString& withoutCode, const QString& time) {
    return code > 0 ? withCode.arg(QString::number(code), time) : withoutCode.arg(time);
}

// Of two whole sentences, the one that names the wait that ran out (its last two arguments are
// the wait and the time) when it is known, else the one without it (the time last).
template <typename... Args>
QString WithWait(int ms, const QString& withWait, const QString& withoutWait, const QString& time, const Args&... args) {
    const QString seconds = Seconds(ms);
    return seconds.isEmpty() ? withoutWait.arg(args..., time) : withWait.arg(args..., seconds, time);
}

QString Cancelled(LinkFailure::Step step, const QString& time) {
    switch (step) {
    case LinkFailure::Step::LogIn: break;
    case LinkFailure::Step::Folder: return QStringLiteral("The change to the input folder was cancelled at %1").arg(time);
    case LinkFailure::Step::Upload: return QStringLiteral("The upload was cancelled at %1").arg(time);
    case LinkFailure::Step::KeepAlive: return QStringLiteral("The keep-alive was cancelled at %1").arg(time);
    }
    return QStringLiteral("The log-in was cancelled at %1").arg(time);
}

QString Failed(LinkFailure::Step step, const QString& time) {
    switch (step) {
    case LinkFailure::Step::LogIn: break;
    case LinkFailure::Step::Folder: return QStringLiteral("The change to the input folder failed at %1").arg(time);
    case LinkFailure::Step::Upload: return QStringLiteral("The upload failed at %1").arg(time);
    case LinkFailure::Step::KeepAlive: return QStringLiteral("The keep-alive failed at %1").arg(time);
    }
    return QStringLiteral("The log-in failed at %1").arg(time);
}

}  // namespace

QString HintTime(const QDateTime& utc) { return QStringLiteral("%1 UTC").arg(utc.toUTC().toString(QStringLiteral("HH:mm"))); }

QString FailureHint(const LinkFailure& failure, const QString& host, const QDateTime& at) {
    using Reason = LinkFailure::Reason;
    using Step = LinkFailure::Step;
    const QString time = HintTime(at);
    const Step step = failure.step;
    const int code = failure.replyCode;
    switch (failure.reason) {
    case Reason::PasswordRefused:
        return QStringLiteral("Log-in refused by the page server (reply 530) at %1: check the password").arg(time);
    case Reason::Refused:
        switch (step) {
        case Step::LogIn:
            return WithReplyCode(code, QStringLiteral("The page server refused the log-in (reply %1) at %2"),
                                 QStringLiteral("The page server refused the log-in at %1"), time);
        case Step::Folder:
            return WithReplyCode(code, QStringLiteral("The page server refused the input folder (reply %1) at %2"),
                                 QStringLiteral("The page server refused the input folder at %1"), time);
        case Step::Upload:
            return WithReplyCode(code, QStringLiteral("The page server did not take the upload (reply %1) at %2"),
                                 QStringLiteral("The page server did not take the upload at %1"), time);
        case Step::KeepAlive:
            return WithReplyCode(code, QStringLiteral("The page server refused the keep-alive (reply %1) at %2"),
                                 QStringLiteral("The page server refused the keep-alive at %1"), time);
        }
        break;
    case Reason::TlsRefused:
        return WithReplyCode(
            code, QStringLiteral("The page server refused TLS (reply %1) at %2: it must offer explicit TLS (AUTH TLS)"),
            QStringLiteral("The page server refused TLS at %1: it must offer explicit TLS (AUTH TLS)"), time);
    case Reason::NoAnswer:
        if (step == Step::LogIn)
            return WithWait(failure.waitedMs, QStringLiteral("No answer from %1 within %2 at %3"),
                            QStringLiteral("No answer from %1 at %2"), time, host);
        return WithWait(failure.waitedMs, QStringLiteral("No answer from %1 to %2 within %3 at %4"),
                        QStringLiteral("No answer from %1 to %2 at %3"), time, host, StepNoun(step));
    case Reason::ConnectionRefused:
        if (step == Step::Upload) return QStringLiteral("%1 refused the data connection of the upload at %2").arg(host, time);
        return QStringLiteral("%1 refused the connection at %2: no page server answers there").arg(host, time);
    case Reason::HostUnknown:
        return QStringLiteral("The host name %1 is not known at %2: check the host in Setup, Page server and the DNS")
            .arg(host, time);
    case Reason::LookupNoAnswer:
        return WithWait(failure.waitedMs, QStringLiteral("No answer to the lookup of %1 within %2 at %3: check the DNS"),
                        QStringLiteral("No answer to the lookup of %1 at %2: check the DNS"), time, host);
    case Reason::Closed:
        return QStringLiteral("The connection to the page server broke during %1 at %2").arg(StepNoun(step), time);
    case Reason::NoDataConnection:
        return WithWait(failure.waitedMs, QStringLiteral("No data connection for the upload within %1 at %2"),
                        QStringLiteral("No data connection for the upload at %1"), time);
    case Reason::TlsFailed:
        return QStringLiteral("TLS with %1 failed at %2: the handshake broke off or the certificate was not accepted")
            .arg(host, time);
    case Reason::CertificateMismatch:
        return QStringLiteral("The certificate of %1 does not have the set fingerprint at %2: check the fingerprint in "
                              "Setup, Page server")
            .arg(host, time);
    case Reason::NoTlsSupport:
        return QStringLiteral("No TLS on this computer at %1: TLS=1 cannot be used").arg(time);
    case Reason::BadReply:
        return QStringLiteral("The page server sent a reply that cannot be read during %1 at %2").arg(StepNoun(step), time);
    case Reason::StillOpen:
        return QStringLiteral("The log-in failed at %1: the last connection was still open; the next attempt starts "
                              "afresh")
            .arg(time);
    case Reason::Cancelled: return Cancelled(step, time);
    case Reason::Unknown: break;
    }
    return Failed(step, time);
}

QString ConnectionHint(const LinkStatus& status, const QString& host) {
    switch (status.state) {
    case LinkState::Connected:
        return QStringLiteral("Logged in since %1\nClick to disconnect").arg(HintTime(status.since));
    case LinkState::LoggingIn: return QStringLiteral("Logging in to %1\nClick to give the log-in up").arg(host);
    case LinkState::Disconnected: break;
    }
    // One line on why it is down, one on what comes next if anything does, one on what a click does.
    QStringList lines;
    QString click = QStringLiteral("Click to log in");
    const QString since = HintTime(status.since);
    switch (status.down) {
    case LinkStatus::Down::NotYet: lines << QStringLiteral("Not connected"); break;
    case LinkStatus::Down::Failed: lines << FailureHint(status.failure, host, status.since); break;
    case LinkStatus::Down::GivenUp: lines << QStringLiteral("Log-in given up at %1").arg(since); break;
    case LinkStatus::Down::Disconnected: lines << QStringLiteral("Disconnected at %1").arg(since); break;
    case LinkStatus::Down::ClosedQuiet:
        lines << QStringLiteral("Closed at %1 after 15 minutes without an upload").arg(since);
        break;
    case LinkStatus::Down::Blocked:
        lines << QStringLiteral("Not connected: a setting keeps Vakto from the page server in this run");
        click = QStringLiteral("Click to see which");
        break;
    case LinkStatus::Down::JournalFailed:
        lines << QStringLiteral("Logged out at %1: the journal files could not be written").arg(since);
        break;
    }
    if (status.nextAttempt.isValid())
        lines << QStringLiteral("Next attempt at %1 UTC").arg(status.nextAttempt.toUTC().toString(QStringLiteral("HH:mm:ss")));
    else if (status.autoConnectWouldRetry)
        lines << QStringLiteral("With Setup, Auto connect on, Vakto would log in again by itself");
    if (status.passwordRefused) click = QStringLiteral("Click to type the password again");
    lines << click;
    return lines.join(QLatin1Char('\n'));
}

QString OutgoingHint(bool pending, qsizetype waiting, const QDateTime& lastUpload) {
    QStringList lines;
    if (!pending) lines << QStringLiteral("Nothing waits to go up");
    else if (waiting < 0) lines << QStringLiteral("Records wait to go up");
    else if (waiting == 1) lines << QStringLiteral("1 record waits to go up");
    else lines << QStringLiteral("%1 records wait to go up").arg(waiting);
    lines << (lastUpload.isValid() ? QStringLiteral("Last upload confirmed at %1").arg(HintTime(lastUpload))
                                   : QStringLiteral("No upload confirmed in this run yet"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace vakto
