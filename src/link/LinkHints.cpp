#include "link/LinkHints.h"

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

QString Within(int ms) {
    const QString seconds = Seconds(ms);
    return seconds.isEmpty() ? QString() : QStringLiteral(" within ") + seconds;
}

QString Reply(int code) { return code > 0 ? QStringLiteral(" (reply %1)").arg(code) : QString(); }

}  // namespace

QString HintTime(const QDateTime& utc) { return utc.toUTC().toString(QStringLiteral("HH:mm")) + QStringLiteral(" UTC"); }

QString FailureHint(const LinkFailure& failure, const QString& host, const QDateTime& at) {
    using Reason = LinkFailure::Reason;
    using Step = LinkFailure::Step;
    const QString when = QStringLiteral(" at ") + HintTime(at);
    const Step step = failure.step;
    const QString noun = StepNoun(step);
    switch (failure.reason) {
    case Reason::PasswordRefused:
        return QStringLiteral("Log-in refused by the page server (reply 530)") + when +
               QStringLiteral(": check the password");
    case Reason::Refused:
        switch (step) {
        case Step::LogIn: return QStringLiteral("The page server refused the log-in") + Reply(failure.replyCode) + when;
        case Step::Folder:
            return QStringLiteral("The page server refused the input folder") + Reply(failure.replyCode) + when;
        case Step::Upload:
            return QStringLiteral("The page server did not take the upload") + Reply(failure.replyCode) + when;
        case Step::KeepAlive:
            return QStringLiteral("The page server refused the keep-alive") + Reply(failure.replyCode) + when;
        }
        break;
    case Reason::TlsRefused:
        return QStringLiteral("The page server refused TLS") + Reply(failure.replyCode) + when +
               QStringLiteral(": it must offer explicit TLS (AUTH TLS)");
    case Reason::NoAnswer:
        if (step == Step::LogIn) return QStringLiteral("No answer from ") + host + Within(failure.waitedMs) + when;
        return QStringLiteral("No answer from ") + host + QStringLiteral(" to ") + noun + Within(failure.waitedMs) + when;
    case Reason::ConnectionRefused:
        if (step == Step::Upload) return host + QStringLiteral(" refused the data connection of the upload") + when;
        return host + QStringLiteral(" refused the connection") + when + QStringLiteral(": no page server answers there");
    case Reason::HostUnknown:
        return QStringLiteral("The host name ") + host + QStringLiteral(" is not known") + when +
               QStringLiteral(": check the host in Setup, Page server and the DNS");
    case Reason::LookupNoAnswer:
        return QStringLiteral("No answer to the lookup of ") + host + Within(failure.waitedMs) + when +
               QStringLiteral(": check the DNS");
    case Reason::Closed:
        return QStringLiteral("The connection to the page server broke during ") + noun + when;
    case Reason::NoDataConnection:
        return QStringLiteral("No data connection for the upload") + Within(failure.waitedMs) + when;
    case Reason::TlsFailed:
        return QStringLiteral("TLS with ") + host + QStringLiteral(" failed") + when +
               QStringLiteral(": the handshake broke off or the certificate was not accepted");
    case Reason::CertificateMismatch:
        return QStringLiteral("The certificate of ") + host + QStringLiteral(" does not have the set fingerprint") +
               when + QStringLiteral(": check the fingerprint in Setup, Page server");
    case Reason::NoTlsSupport:
        return QStringLiteral("No TLS on this computer") + when + QStringLiteral(": TLS=1 cannot be used");
    case Reason::BadReply:
        return QStringLiteral("The page server sent a reply that cannot be read during ") + noun + when;
    case Reason::StillOpen:
        return QStringLiteral("The log-in failed") + when +
               QStringLiteral(": the last connection was still open; the next attempt starts afresh");
    case Reason::Cancelled: {
        QString text = noun;
        text[0] = text[0].toUpper();
        return text + QStringLiteral(" was cancelled") + when;
    }
    case Reason::Unknown: break;
    }
    QString text = noun;
    text[0] = text[0].toUpper();
    return text + QStringLiteral(" failed") + when;
}

QString ConnectionHint(const LinkStatus& status, const QString& host) {
    QString text;
    QString click = QStringLiteral("Click to log in");
    switch (status.state) {
    case LinkState::Connected:
        return QStringLiteral("Logged in since ") + HintTime(status.since) + QStringLiteral("\nClick to disconnect");
    case LinkState::LoggingIn:
        return QStringLiteral("Logging in to ") + host + QStringLiteral("\nClick to give the log-in up");
    case LinkState::Disconnected: break;
    }
    switch (status.down) {
    case LinkStatus::Down::NotYet: text = QStringLiteral("Not connected"); break;
    case LinkStatus::Down::Failed: text = FailureHint(status.failure, host, status.since); break;
    case LinkStatus::Down::GivenUp: text = QStringLiteral("Log-in given up at ") + HintTime(status.since); break;
    case LinkStatus::Down::Disconnected: text = QStringLiteral("Disconnected at ") + HintTime(status.since); break;
    case LinkStatus::Down::ClosedQuiet:
        text = QStringLiteral("Closed at ") + HintTime(status.since) + QStringLiteral(" after 15 minutes without an upload");
        break;
    case LinkStatus::Down::Blocked:
        text = QStringLiteral("Not connected: a setting keeps Vakto from the page server in this run");
        click = QStringLiteral("Click to see which");
        break;
    case LinkStatus::Down::JournalFailed:
        text = QStringLiteral("Logged out at ") + HintTime(status.since) +
               QStringLiteral(": the journal files could not be written");
        break;
    }
    if (status.nextAttempt.isValid())
        text += QStringLiteral("\nNext attempt at ") + status.nextAttempt.toUTC().toString(QStringLiteral("HH:mm:ss")) +
                QStringLiteral(" UTC");
    else if (status.autoConnectWouldRetry)
        text += QStringLiteral("\nWith Setup, Auto connect on, Vakto would log in again by itself");
    if (status.passwordRefused) click = QStringLiteral("Click to type the password again");
    return text + QLatin1Char('\n') + click;
}

QString OutgoingHint(bool pending, qsizetype waiting, const QDateTime& lastUpload) {
    QString text;
    if (!pending) text = QStringLiteral("Nothing waits to go up");
    else if (waiting < 0) text = QStringLiteral("Records wait to go up");
    else if (waiting == 1) text = QStringLiteral("1 record waits to go up");
    else text = QStringLiteral("%1 records wait to go up").arg(waiting);
    text += lastUpload.isValid() ? QStringLiteral("\nLast upload confirmed at ") + HintTime(lastUpload)
                                 : QStringLiteral("\nNo upload confirmed in this run yet");
    return text;
}

}  // namespace vakto
