#include "link/FtpClient.h"

#include "BuildConfig.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "settings/ServerSettings.h"
#include "platform/Platform.h"
#include "link/FtpDataConnection.h"
#include "link/FtpReplies.h"
#include "link/FtpStep.h"
#include "link/FtpWaits.h"
#include "link/LinkLog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslEllipticCurve>
#include <QSslKey>
#include <QSslSocket>

#include <algorithm>
#include <atomic>
#include <map>
#include <initializer_list>
#include <vector>

namespace vakto {

namespace {

bool HoldsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// IPv4 form of an address, also for an IPv4 address written as IPv6 (::ffff:a.b.c.d).
bool ToIPv4(const QHostAddress& address, quint32& out) {
    bool ok = false;
    out = address.toIPv4Address(&ok);
    return ok;
}

// Closes a socket at once, without waiting for the peer.
void CloseNow(QAbstractSocket& socket) {
    socket.abort();
}

// --- TLS set-up ------------------------------------------------------------------------------

// The key exchange groups offered, in this order unless the server is known to choose another.
// A TLS 1.3 ClientHello carries a key share for its first group only; a server that wants
// another answers with a HelloRetryRequest, which costs a round trip and a second ClientHello.
// P-256 goes first by default: every TLS 1.3 server must take it, and some (vsftpd) take
// nothing else.
constexpr const char* GroupNames[] = {"prime256v1", "X25519", "secp384r1"};

QList<QSslEllipticCurve> OfferedGroups(const QByteArray& first) {
    QList<QSslEllipticCurve> groups;
    auto add = [&](const QByteArray& name) {
        const QSslEllipticCurve group = QSslEllipticCurve::fromShortName(QString::fromLatin1(name));
        if (group.isValid() && !groups.contains(group)) groups << group;
    };
    for (const char* name : GroupNames)
        if (first == name) add(first);
    for (const char* name : GroupNames) add(name);
    return groups;
}

// The group of the socket's key exchange, one of GroupNames; empty when unknown.
QByteArray AgreedGroup(const QSslSocket& socket) {
    const QSslKey key = socket.sslConfiguration().ephemeralServerKey();
    if (key.isNull()) return {};
    if (key.algorithm() == QSsl::Ec) {
        if (key.length() == 256) return "prime256v1";
        if (key.length() == 384) return "secp384r1";
        return {};
    }
    // Qt has no type of its own for an X25519 key; of the groups offered it is the only one
    // such a key can come from.
    if (key.algorithm() == QSsl::Opaque) return "X25519";
    return {};
}

// Every connection's TLS: version 1.2 or later, cipher suites with forward secrecy and
// authenticated encryption only, and a ClientHello without what these never use (the other
// cipher suites and groups, signature schemes with SHA-1, SHA-224 or DSA). Qt takes OpenSSL
// settings by name here; one it refuses would stop every handshake, so only settings that
// OpenSSL takes from a client are used.
void LeanTls(QSslConfiguration& conf) {
    conf.setProtocol(QSsl::TlsV1_2OrLater);
    QList<QSslCipher> ciphers;
    for (const char* name : {"TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256",
                             "ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256",
                             "ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-RSA-AES256-GCM-SHA384",
                             "ECDHE-ECDSA-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305",
                             "DHE-RSA-AES128-GCM-SHA256", "DHE-RSA-AES256-GCM-SHA384"}) {
        const QSslCipher cipher(QString::fromLatin1(name));
        if (!cipher.isNull()) ciphers << cipher;
    }
    conf.setCiphers(ciphers);
    conf.setEllipticCurves(OfferedGroups({}));
    conf.setBackendConfigurationOption(
        "SignatureAlgorithms",
        QByteArray("ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:ed25519:ed448:rsa_pss_pss_sha256:rsa_pss_pss_sha384:"
                   "rsa_pss_pss_sha512:rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:rsa_pss_rsae_sha512:RSA+SHA256:"
                   "RSA+SHA384:RSA+SHA512"));
}

}  // namespace

struct FtpClient::Impl {
    FtpTimeouts timeouts;
    QString host = QString::fromUtf8(build::DefaultFtpHost);
    int port = 21;
    QString user = QString::fromUtf8(build::FtpAccountName);
    QString password;
    const std::atomic<bool>* cancel = nullptr;
    bool passive = false;
    // An active store failed in a way passive mode avoids: passive for the rest of the run.
    bool passiveFallback = false;
    bool tls = false;
    // TLSData: the posts' data connections protected (PROT P) or, when off, in clear (PROT C).
    bool protectData = true;
    // The data connections of this log-in run over TLS (PROT P was answered).
    bool dataTls = false;
    // The control connection of this log-in resumed the session of an earlier one.
    bool resumed = false;
    bool pinned = false;
    QByteArray fingerprint;  // SHA-256; empty with pinned set: no certificate matches
    std::unique_ptr<QSslSocket> control;
    // Bytes received on the control connection that do not yet make a whole line.
    QByteArray pending;
    // The step running now and the last reply code it got, for the trace of a failure.
    FtpStep step;

    bool IsOpen() const {
        return control && control->state() != QAbstractSocket::UnconnectedState;
    }

    void Close() {
        if (control) {
            CloseNow(*control);
            control.reset();
        }
        pending.clear();
    }

    // Fails the running step (FtpStep::Fail).
    [[noreturn]] void Fail(const char* what, FtpFailureKind kind = FtpFailureKind::Other, int waitedMs = 0) {
        step.Fail(what, kind, waitedMs);
    }

    void Begin(const char* name) { step.Begin(name); }

    // The control connection broke under us: close it and fail.
    [[noreturn]] void Broken() {
        Close();
        Fail("the control connection was closed", FtpFailureKind::Closed);
    }

    void RequireOpen() {
        if (!IsOpen()) Fail("not connected");
    }

    static qint64 Unsent(const QSslSocket& socket) {
        return socket.bytesToWrite() + socket.encryptedBytesToWrite();
    }

    // Sends one command line and returns the deadline of its reply (the read time-out from
    // now). An argument holding CR or LF would smuggle a second command onto the wire; it is
    // refused before anything is sent.
    QDeadlineTimer Send(const char* command, const QString& argument = QString()) {
        Begin(command);
        if (HoldsLineBreak(argument)) Fail("a command argument holds a line break");
        RequireOpen();
        const QDeadlineTimer deadline(timeouts.readMs);
        QByteArray line(command);
        if (!argument.isNull()) line += ' ' + ToAnsi(argument);
        line += "\r\n";
        if (control->write(line) != line.size()) Broken();
        while (Unsent(*control) > 0) {
            const int slice = NextSlice(deadline);
            if (slice == 0) Fail("time-out while sending a command", FtpFailureKind::NoAnswer, timeouts.readMs);
            if (!control->waitForBytesWritten(slice) &&
                control->state() != QAbstractSocket::ConnectedState)
                Broken();
        }
        return deadline;
    }

    struct Reply {
        int code = 0;
        QByteArray firstLine;
    };

    // A whole reply, single or multi-line, due by the deadline (FtpReplyReader). Only its code
    // and first line are kept.
    Reply ReadReply(const QDeadlineTimer& deadline) {
        FtpReplyReader reader;
        for (;;) {
            const FtpReplyReader::Progress progress = reader.Take(pending);
            step.SetReplyCode(reader.Code());
            if (progress == FtpReplyReader::Progress::Complete) return {reader.Code(), reader.FirstLine()};
            if (progress == FtpReplyReader::Progress::Failed)
                Fail(FtpReplyFaultText(reader.Fault()), FtpFailureKind::BadReply);
            RequireOpen();
            if (control->bytesAvailable() == 0) {
                const int slice = NextSlice(deadline);
                if (slice == 0) Fail("no complete reply within the read time-out", FtpFailureKind::NoAnswer, timeouts.readMs);
                if (!control->waitForReadyRead(slice) && control->bytesAvailable() == 0 &&
                    control->state() != QAbstractSocket::ConnectedState)
                    Broken();
                continue;
            }
            pending += control->read(MaxReplyLine + 2);
        }
    }

    static bool OneOf(int code, std::initializer_list<int> accepted) {
        return std::find(accepted.begin(), accepted.end(), code) != accepted.end();
    }

    int Expect(const QDeadlineTimer& deadline, std::initializer_list<int> accepted) {
        const int code = ReadReply(deadline).code;
        if (!OneOf(code, accepted)) Fail("refused", FtpFailureKind::Refused);
        return code;
    }

    // A command and its reply, which must carry one of the accepted codes.
    int Command(const char* command, const QString& argument, std::initializer_list<int> accepted) {
        return Expect(Send(command, argument), accepted);
    }

    // --- TLS ---------------------------------------------------------------------------------

    // What the client keeps of a server's TLS between log-ins: the session of its last verified
    // or pinned control connection, to resume, and the key exchange group it chose.
    struct TlsMemory {
        QByteArray session;
        QByteArray group;
        bool clearDataRefused = false;  // it took PROT C but refused clear data connections
    };
    // One entry for each server (host and port) and way of trusting it (the store, or one
    // pinned certificate): a session is only resumed under the trust that accepted it.
    std::map<QString, TlsMemory> tlsMemory;

    QString TlsMemoryKey() const {
        return host.toLower() + QLatin1Char('\n') + QString::number(port) + QLatin1Char('\n') +
               (pinned ? QStringLiteral("pin ") + QString::fromLatin1(fingerprint.toHex()) : QStringLiteral("store"));
    }

    QSslConfiguration ControlTlsConfiguration() const {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        LeanTls(conf);
        // Data connections resume the control connection's session; Qt keeps no session to
        // resume unless persistence is on.
        conf.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        // A pinned certificate is checked by its fingerprint below, not by the store.
        conf.setPeerVerifyMode(pinned ? QSslSocket::QueryPeer : QSslSocket::VerifyPeer);
        const auto known = tlsMemory.find(TlsMemoryKey());
        if (known != tlsMemory.end()) {
            conf.setEllipticCurves(OfferedGroups(known->second.group));
            if (!known->second.session.isEmpty()) conf.setSessionTicket(known->second.session);
        }
        return conf;
    }

    // Runs the client side of a TLS handshake on the socket within the read time-out and
    // checks the certificate.
    void Handshake(QSslSocket& socket, const QSslConfiguration& conf) {
        socket.setSslConfiguration(conf);
        socket.setPeerVerifyName(host);
        socket.startClientEncryption();
        const QDeadlineTimer deadline(timeouts.readMs);
        while (!socket.isEncrypted()) {
            const int slice = NextSlice(deadline);
            if (slice == 0) Fail("TLS handshake not finished within the read time-out", FtpFailureKind::NoAnswer, timeouts.readMs);
            if (!socket.waitForEncrypted(slice) && !socket.isEncrypted() &&
                socket.state() != QAbstractSocket::ConnectedState)
                Fail("TLS handshake failed or the certificate was not accepted", FtpFailureKind::TlsFailed);
        }
        if (pinned) {
            const QSslCertificate certificate = socket.peerCertificate();
            if (fingerprint.isEmpty() || certificate.isNull() ||
                certificate.digest(QCryptographicHash::Sha256) != fingerprint)
                Fail("the certificate does not have the set fingerprint", FtpFailureKind::CertificateMismatch);
        }
    }

    // --- Log-in ------------------------------------------------------------------------------

    void OpenControl() {
        Begin("connect");
        const QDeadlineTimer deadline(timeouts.connectMs);
        // Active mode sends the local address in a PORT command, which only carries IPv4.
        const std::vector<QHostAddress> addresses = LookUpHost(host, deadline, timeouts.connectMs);
        for (const QHostAddress& address : addresses) {
            quint32 v4 = 0;
            if (!ToIPv4(address, v4)) continue;
            control = std::make_unique<QSslSocket>();
            control->connectToHost(QHostAddress(v4), static_cast<quint16>(port));
            while (control->state() != QAbstractSocket::ConnectedState &&
                   control->state() != QAbstractSocket::UnconnectedState) {
                const int slice = NextSlice(deadline);
                if (slice == 0) break;
                control->waitForConnected(slice);
            }
            if (control->state() == QAbstractSocket::ConnectedState) {
                // A command goes out at once, not held back for the last one's acknowledgement.
                control->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                return;
            }
            Close();
            if (deadline.hasExpired()) break;
        }
        if (deadline.hasExpired())
            Fail("could not connect to the server", FtpFailureKind::NoAnswer, timeouts.connectMs);
        Fail("could not connect to the server", FtpFailureKind::ConnectionRefused);
    }

    // After a log-in: the control connection's session, once the server made it resumable
    // (with TLS 1.3 its ticket comes after the handshake), and the group the server chose. Only
    // a log-in whose certificate was verified or pinned gets here.
    void RememberTls() {
        TlsMemory& memory = tlsMemory[TlsMemoryKey()];
        const QByteArray group = AgreedGroup(*control);
        if (!group.isEmpty()) memory.group = group;
        const QSslConfiguration conf = control->sslConfiguration();
        if (!conf.sessionTicket().isEmpty() && conf.sessionTicketLifeTimeHint() > 0)
            memory.session = conf.sessionTicket();
    }

    void Connect() {
        // An open control connection is left as it is; the caller's failure path closes it.
        Begin("connect");
        if (IsOpen()) Fail("already connected", FtpFailureKind::StillOpen);
        if (HoldsLineBreak(user) || HoldsLineBreak(password))
            Fail("a command argument holds a line break");
        // The wire carries Windows-1252: a character outside it would go out as "?".
        if (!IsAnsiText(user) || !IsAnsiText(password))
            Fail("a command argument holds a character outside Windows-1252");
        if (port < 1 || port > 65535) Fail("invalid port");
        if (tls && !QSslSocket::supportsSsl()) Fail("no TLS support on this system", FtpFailureKind::NoTlsSupport);
        Close();
        dataTls = false;
        resumed = false;
        try {
            OpenControl();
            Begin("greeting");
            Expect(QDeadlineTimer(timeouts.readMs), {220});
            if (tls) {
                Command("AUTH", QStringLiteral("TLS"), {234});
                // Nothing may come between the AUTH reply and the handshake; bytes that did would
                // be taken for protected ones.
                if (!pending.isEmpty() || control->bytesAvailable() > 0)
                    Fail("data after the AUTH TLS reply", FtpFailureKind::BadReply);
                Begin("TLS handshake");
                const QSslConfiguration conf = ControlTlsConfiguration();
                try {
                    Handshake(*control, conf);
                } catch (const FtpError&) {
                    // The server may have a new certificate or have forgotten the session:
                    // the next log-in starts afresh.
                    tlsMemory.erase(TlsMemoryKey());
                    throw;
                }
                // A resumed session shows the certificate it was made with, but no chain.
                resumed = !conf.sessionTicket().isEmpty() && control->peerCertificateChain().isEmpty();
                qCDebug(lcLink, "FTP TLS: %s, %s", resumed ? "session resumed" : "full handshake",
                        AgreedGroup(*control).isEmpty() ? "group unknown" : AgreedGroup(*control).constData());
            }
            const int code = Command("USER", user, {230, 331});
            if (code == 331 && Command("PASS", password, {230, 530}) == 530) {
                qCDebug(lcLink, "FTP PASS failed: refused (reply code 530)");
                throw FtpLogInRefused("FTP: PASS: refused");
            }
            if (tls) {
                Command("PBSZ", QStringLiteral("0"), {200});
                // Clear data connections only when asked for and accepted; a refusal gets the
                // protected ones, never a weaker choice than asked.
                const auto known = tlsMemory.find(TlsMemoryKey());
                const bool clearRefused = known != tlsMemory.end() && known->second.clearDataRefused;
                if (protectData || clearRefused || ReadReply(Send("PROT", QStringLiteral("C"))).code != 200) {
                    if (!protectData) tlsMemory[TlsMemoryKey()].clearDataRefused = true;
                    Command("PROT", QStringLiteral("P"), {200});
                    dataTls = true;
                }
            }
            Command("TYPE", QStringLiteral("I"), {200});
            Command("SYST", QString(), {200, 215, 500});
            if (tls) RememberTls();
        } catch (const FtpError&) {
            Close();
            throw;
        }
    }

    // --- Store -------------------------------------------------------------------------------

    void FallBackToPassive() {
        if (!passiveFallback) qCDebug(lcLink) << "FTP: passive data connections from now on";
        passiveFallback = true;
    }

    // Active mode: listen, PORT, STOR; the server connects.
    std::unique_ptr<FtpDataConnection> OpenActiveData(const QString& remoteName) {
        Begin("PORT");
        quint32 local4 = 0;
        const QHostAddress local = control->localAddress();
        if (!ToIPv4(local, local4)) Fail("no IPv4 address for a data connection");
        auto data = std::make_unique<FtpDataConnection>(timeouts, step);
        const quint16 dataPort = data->Listen(local4);

        const int portCode = ReadReply(Send("PORT", PortArgument(local4, dataPort))).code;
        if (portCode != 200) {
            if (portCode >= 500 && portCode <= 599) FallBackToPassive();
            Fail("refused", FtpFailureKind::Refused);
        }
        const int storCode = ReadReply(Send("STOR", remoteName)).code;
        if (!OneOf(storCode, {125, 150})) {
            if (storCode == 425) FallBackToPassive();
            Fail("refused", FtpFailureKind::Refused);
        }
        Begin("data connection");
        if (!data->Accept(control->peerAddress())) {
            FallBackToPassive();
            Fail("the server opened no data connection", FtpFailureKind::NoDataConnection, timeouts.dataAcceptMs);
        }
        return data;
    }

    // Passive mode: EPSV (PASV when refused with 5xx), the data connection to the control
    // connection's peer on the named port, STOR.
    std::unique_ptr<FtpDataConnection> OpenPassiveData(const QString& remoteName) {
        quint16 dataPort = 0;
        Reply reply = ReadReply(Send("EPSV"));
        if (reply.code == 229) {
            if (!ParseEpsvPort(reply.firstLine, dataPort)) Fail("malformed reply", FtpFailureKind::BadReply);
        } else if (reply.code >= 500 && reply.code <= 599) {
            reply = ReadReply(Send("PASV"));
            if (reply.code != 227) Fail("refused", FtpFailureKind::Refused);
            if (!ParsePasvPort(reply.firstLine, dataPort)) Fail("malformed reply", FtpFailureKind::BadReply);
        } else {
            Fail("refused", FtpFailureKind::Refused);
        }

        Begin("data connection");
        auto data = std::make_unique<FtpDataConnection>(timeouts, step);
        data->ConnectTo(control->peerAddress(), dataPort);
        const int storCode = ReadReply(Send("STOR", remoteName)).code;
        if (!OneOf(storCode, {125, 150})) {
            data->Abort();
            Fail("refused", FtpFailureKind::Refused);
        }
        return data;
    }

    void Put(const QString& localFile, const QString& remoteName) {
        Begin("STOR");
        if (HoldsLineBreak(remoteName)) Fail("a command argument holds a line break");
        RequireOpen();
        // Only a regular file goes up, and opening it never blocks (a FIFO would wait for a
        // writer).
        int fd = -1;
        try {
            fd = OpenRegularFile(localFile, platform::Access::Read);
        } catch (const VaktoError&) {
            Fail("the local file cannot be opened");
        }
        QFile file;
        // Read straight into the transfer buffer, without a buffer of its own in between.
        if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            platform::Close(fd);
            Fail("the local file cannot be opened");
        }
        Store(file, remoteName);
    }

    void PutBytes(const QByteArray& bytes, const QString& remoteName) {
        Begin("STOR");
        if (HoldsLineBreak(remoteName)) Fail("a command argument holds a line break");
        RequireOpen();
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        Store(buffer, remoteName);
    }

    // A refusal that says the data connection must be protected: 521, 522 or 534 (RFC 4217), or
    // 550 to the command that sets the data connection up (pyftpdlib).
    static bool RefusesClearData(const FtpError& error) {
        if (error.Kind() != FtpFailureKind::Refused) return false;
        if (OneOf(error.ReplyCode(), {521, 522, 534})) return true;
        return error.ReplyCode() == 550 && (error.Step() == "EPSV" || error.Step() == "PASV" || error.Step() == "PORT");
    }

    std::unique_ptr<FtpDataConnection> OpenData(const QString& remoteName) {
        return passive || passiveFallback ? OpenPassiveData(remoteName) : OpenActiveData(remoteName);
    }

    void Store(QIODevice& file, const QString& remoteName) {
        std::unique_ptr<FtpDataConnection> data;
        try {
            data = OpenData(remoteName);
        } catch (const FtpError& error) {
            // Some servers take PROT C and then refuse every clear data connection ("522 Data
            // connections must be encrypted."): the data connections go protected from now on
            // and the store is made once more.
            if (!tls || dataTls || !RefusesClearData(error) || !IsOpen()) throw;
            qCDebug(lcLink) << "FTP: the server wants protected data connections; PROT P";
            Command("PROT", QStringLiteral("P"), {200});
            dataTls = true;
            tlsMemory[TlsMemoryKey()].clearDataRefused = true;
            data = OpenData(remoteName);
        }
        try {
            // The server starts its side of the data handshake once it has answered STOR.
            if (dataTls) {
                Begin("data TLS handshake");
                // The control connection's session, resumed, and its group first: the key share
                // the server takes.
                QSslConfiguration conf = control->sslConfiguration();
                conf.setEllipticCurves(OfferedGroups(AgreedGroup(*control)));
                Handshake(data->Socket(), conf);
            }
            Begin("data transfer");
            data->Send(file, dataTls);
        } catch (const FtpError&) {
            data->Abort();
            throw;
        }
        data.reset();
        Begin("STOR");
        Expect(QDeadlineTimer(timeouts.readMs), {226, 250, 225});
    }
};

FtpClient::FtpClient(FtpTimeouts timeouts) : d(std::make_unique<Impl>()) { d->timeouts = timeouts; }

FtpClient::~FtpClient() { d->Close(); }

void FtpClient::SetHost(const QString& host) { d->host = host; }
void FtpClient::SetPort(int port) { d->port = port; }
void FtpClient::SetUser(const QString& user) { d->user = user; }
void FtpClient::SetPassword(const QString& password) { d->password = password; }
void FtpClient::SetPassive(bool on) { d->passive = on; }
void FtpClient::SetTls(bool on) { d->tls = on; }
void FtpClient::SetTlsData(bool on) { d->protectData = on; }
bool FtpClient::DataTlsInUse() const { return d->dataTls; }
bool FtpClient::TlsResumed() const { return d->resumed; }
void FtpClient::SetTlsFingerprint(const QString& fingerprint) {
    d->pinned = !fingerprint.trimmed().isEmpty();
    d->fingerprint = ParseSha256Fingerprint(fingerprint);
}
QString FtpClient::Host() const { return d->host; }
int FtpClient::Port() const { return d->port; }
bool FtpClient::PassiveInUse() const { return d->passive || d->passiveFallback; }

void FtpClient::SetCancelFlag(const std::atomic<bool>* flag) { d->cancel = flag; }

void FtpClient::Connect() {
    CancelScope scope(d->cancel);
    d->Connect();
}

void FtpClient::ChangeDir(const QString& path) {
    CancelScope scope(d->cancel);
    d->Command("CWD", path, {200, 250});
}

void FtpClient::Put(const QString& localFile, const QString& remoteName) {
    CancelScope scope(d->cancel);
    d->Put(localFile, remoteName);
}

void FtpClient::Put(const QByteArray& bytes, const QString& remoteName) {
    CancelScope scope(d->cancel);
    d->PutBytes(bytes, remoteName);
}

void FtpClient::Noop() {
    CancelScope scope(d->cancel);
    d->Command("NOOP", QString(), {200});
}

void FtpClient::Disconnect() { d->Close(); }

bool FtpClient::IsOpen() const { return d->IsOpen(); }

}  // namespace vakto
