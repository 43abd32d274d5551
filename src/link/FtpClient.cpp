#include "link/FtpClient.h"

#include "BuildConfig.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "settings/ServerSettings.h"
#include "platform/Platform.h"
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
#include <QTcpServer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <vector>


namespace vakto {

namespace {

// File data goes to the data connection in blocks of this size; the socket may hold up to
// DataHighWater bytes not yet handed to the system before the client waits for it.
constexpr qint64 DataBlock = 64 * 1024;
constexpr qint64 DataHighWater = 4 * DataBlock;

bool HoldsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// IPv4 form of an address, also for an IPv4 address written as IPv6 (::ffff:a.b.c.d).
bool ToIPv4(const QHostAddress& address, quint32& out) {
    bool ok = false;
    out = address.toIPv4Address(&ok);
    return ok;
}

bool SameHost(const QHostAddress& a, const QHostAddress& b) {
    quint32 a4 = 0, b4 = 0;
    if (ToIPv4(a, a4) && ToIPv4(b, b4)) return a4 == b4;
    return a.isEqual(b, QHostAddress::StrictConversion);
}

// Closes a socket at once, without waiting for the peer.
void CloseNow(QAbstractSocket& socket) {
    socket.abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The cancel flag of the client whose operation runs on this thread (set for the length of each
// operation); a client is used by one thread at a time.
thread_local const std::atomic<bool>* activeCancel = nullptr;

class CancelScope {
public:
    explicit CancelScope(const std::atomic<bool>* flag) : saved_(activeCancel) { activeCancel = flag; }
    ~CancelScope() { activeCancel = saved_; }
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    const std::atomic<bool>* saved_;
};

// Length of one slice of a wait, in milliseconds: a stop or a cancel ends a wait this soon.
constexpr int SliceMs = 100;

// The length of the next slice of a wait that ends at the deadline, 0 when it has passed.
// Before each slice a stop request of the program, or a cancel of this client's operation, ends
// the wait.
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

// The port of an EPSV reply: "229 text (|||port|)", any printable delimiter in place of "|".
bool ParseEpsvPort(const QByteArray& line, quint16& port) {
    const qsizetype open = line.indexOf('(', 4);
    if (open < 0 || line.size() < open + 6) return false;
    const char delimiter = line[open + 1];
    if (delimiter < 33 || delimiter > 126 || IsDigit(delimiter)) return false;
    if (line[open + 2] != delimiter || line[open + 3] != delimiter) return false;
    qsizetype i = open + 4;
    quint32 value = 0;
    int digits = 0;
    while (i < line.size() && IsDigit(line[i])) {
        value = value * 10 + static_cast<quint32>(line[i] - '0');
        if (++digits > 5) return false;
        ++i;
    }
    if (digits == 0 || i >= line.size() || line[i] != delimiter) return false;
    if (value == 0 || value > 65535) return false;
    port = static_cast<quint16>(value);
    return true;
}

// The port of a PASV reply: "227 text h1,h2,h3,h4,p1,p2". The address is not used: the data
// connection goes to the control connection's peer.
bool ParsePasvPort(const QByteArray& line, quint16& port) {
    qsizetype i = 4;
    while (i < line.size()) {
        while (i < line.size() && !IsDigit(line[i])) ++i;
        quint32 numbers[6];
        int count = 0;
        qsizetype j = i;
        while (count < 6 && j < line.size() && IsDigit(line[j])) {
            quint32 value = 0;
            int digits = 0;
            while (j < line.size() && IsDigit(line[j]) && digits < 4) {
                value = value * 10 + static_cast<quint32>(line[j] - '0');
                ++digits;
                ++j;
            }
            if (value > 255) break;
            numbers[count++] = value;
            if (count < 6) {
                if (j >= line.size() || line[j] != ',') break;
                ++j;
            }
        }
        if (count == 6) {
            const quint32 value = numbers[4] * 256 + numbers[5];
            if (value == 0) return false;
            port = static_cast<quint16>(value);
            return true;
        }
        i = std::max(j, i + 1);
    }
    return false;
}

// Host name lookup of IPv4 addresses on a helper thread, so that the wait for it is bounded
// and sliced like every other network wait. A lookup that outlives its wait finishes on its
// own and is thrown away.
struct LookupResult {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<quint32> addresses;
};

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

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) platform::CloseSocket(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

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

// A listener that hands out the descriptors of the connections it accepts, so that each can go
// into a TLS socket.
class DataListener : public QTcpServer {
public:
    ~DataListener() override {
        for (qintptr fd : descriptors) platform::CloseSocket(static_cast<int>(fd));
    }
    std::deque<qintptr> descriptors;

protected:
    void incomingConnection(qintptr descriptor) override { descriptors.push_back(descriptor); }
};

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
    const char* step = "";
    int lastCode = 0;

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

    // Fails the running step. The trace names the step and the reply code, never a reply's
    // text or an argument.
    // kind says what the words mean for the operator; waitedMs is the wait that ran out.
    [[noreturn]] void Fail(const char* what, FtpFailureKind kind = FtpFailureKind::Other, int waitedMs = 0) {
        if (lastCode != 0)
            qCDebug(lcLink, "FTP %s failed: %s (reply code %d)", step, what, lastCode);
        else
            qCDebug(lcLink, "FTP %s failed: %s", step, what);
        throw FtpError(std::string("FTP: ") + step + ": " + what, kind, step, lastCode, waitedMs);
    }

    void Begin(const char* name) {
        step = name;
        lastCode = 0;
    }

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

    // One line from the server, without its line end, counted into the reply's size.
    QByteArray ReadLine(const QDeadlineTimer& deadline, qint64& replyBytes, int& replyLines) {
        for (;;) {
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                replyBytes += end + 1;
                if (line.endsWith('\r')) line.chop(1);
                if (line.size() > MaxReplyLine) Fail("reply line too long", FtpFailureKind::BadReply);
                if (replyBytes > MaxReplyBytes) Fail("reply too long", FtpFailureKind::BadReply);
                if (++replyLines > MaxReplyLines) Fail("reply has too many lines", FtpFailureKind::BadReply);
                return line;
            }
            // No line end yet: everything but a final CR already belongs to the line.
            if (pending.size() - (pending.endsWith('\r') ? 1 : 0) > MaxReplyLine)
                Fail("reply line too long", FtpFailureKind::BadReply);
            if (replyBytes + pending.size() > MaxReplyBytes) Fail("reply too long", FtpFailureKind::BadReply);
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

    struct Reply {
        int code = 0;
        QByteArray firstLine;
    };

    // A whole reply, single or multi-line (RFC 959: "123-" first line, ended by "123 "), due
    // by the deadline. Only its code and first line are kept.
    Reply ReadReply(const QDeadlineTimer& deadline) {
        qint64 bytes = 0;
        int lines = 0;
        Reply reply;
        reply.firstLine = ReadLine(deadline, bytes, lines);
        const QByteArray& first = reply.firstLine;
        if (first.size() < 3 || !IsDigit(first[0]) || !IsDigit(first[1]) || !IsDigit(first[2]) ||
            (first.size() > 3 && first[3] != ' ' && first[3] != '-'))
            Fail("malformed reply", FtpFailureKind::BadReply);
        reply.code = first.left(3).toInt();
        lastCode = reply.code;
        if (first.size() > 3 && first[3] == '-') {
            const QByteArray last = first.left(3) + ' ';
            for (;;) {
                const QByteArray line = ReadLine(deadline, bytes, lines);
                if (line.startsWith(last) || line == first.left(3)) break;
            }
        }
        return reply;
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

    // Waits for the server's data connection, accepting it only from the control connection's
    // peer; any other connector is closed at once and the wait goes on until its deadline.
    std::unique_ptr<QSslSocket> AcceptData(DataListener& listener) {
        const QHostAddress peer = control->peerAddress();
        const QDeadlineTimer deadline(timeouts.dataAcceptMs);
        for (;;) {
            while (!listener.descriptors.empty()) {
                const qintptr fd = listener.descriptors.front();
                listener.descriptors.pop_front();
                auto data = std::make_unique<QSslSocket>();
                if (!data->setSocketDescriptor(fd)) {
                    platform::CloseSocket(static_cast<int>(fd));
                    continue;
                }
                if (SameHost(data->peerAddress(), peer)) {
                    data->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                    return data;
                }
                CloseNow(*data);
            }
            const int slice = NextSlice(deadline);
            if (slice == 0) {
                FallBackToPassive();
                Fail("the server opened no data connection", FtpFailureKind::NoDataConnection, timeouts.dataAcceptMs);
            }
            bool timedOut = false;
            if (!listener.waitForNewConnection(slice, &timedOut) && !timedOut)
                Fail("data listener failed");
        }
    }

    void FallBackToPassive() {
        if (!passiveFallback) qCDebug(lcLink) << "FTP: passive data connections from now on";
        passiveFallback = true;
    }

    // Active mode: listen, PORT, STOR; the server connects.
    std::unique_ptr<QSslSocket> OpenActiveData(const QString& remoteName) {
        Begin("PORT");
        quint32 local4 = 0;
        const QHostAddress local = control->localAddress();
        if (!ToIPv4(local, local4)) Fail("no IPv4 address for a data connection");
        DataListener listener;
        if (!listener.listen(QHostAddress(local4), 0)) Fail("cannot listen for data");
        const quint16 dataPort = listener.serverPort();

        const QString portArgument = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                         .arg((local4 >> 24) & 0xFF)
                                         .arg((local4 >> 16) & 0xFF)
                                         .arg((local4 >> 8) & 0xFF)
                                         .arg(local4 & 0xFF)
                                         .arg(dataPort >> 8)
                                         .arg(dataPort & 0xFF);
        const int portCode = ReadReply(Send("PORT", portArgument)).code;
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
        std::unique_ptr<QSslSocket> data = AcceptData(listener);
        listener.close();
        return data;
    }

    // Passive mode: EPSV (PASV when refused with 5xx), the data connection to the control
    // connection's peer on the named port, STOR.
    std::unique_ptr<QSslSocket> OpenPassiveData(const QString& remoteName) {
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
        auto data = std::make_unique<QSslSocket>();
        const QDeadlineTimer deadline(timeouts.connectMs);
        data->connectToHost(control->peerAddress(), dataPort);
        while (data->state() != QAbstractSocket::ConnectedState) {
            if (data->state() == QAbstractSocket::UnconnectedState)
                Fail("the passive data connection was refused", FtpFailureKind::ConnectionRefused);
            const int slice = NextSlice(deadline);
            if (slice == 0) {
                CloseNow(*data);
                Fail("no passive data connection within the connect time-out", FtpFailureKind::NoDataConnection, timeouts.connectMs);
            }
            data->waitForConnected(slice);
        }
        // The file's last bytes go out at once, not held back for an acknowledgement.
        data->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const int storCode = ReadReply(Send("STOR", remoteName)).code;
        if (!OneOf(storCode, {125, 150})) {
            CloseNow(*data);
            Fail("refused", FtpFailureKind::Refused);
        }
        return data;
    }

    // Plain data go straight from one reused buffer to the socket: no allocation and no copy
    // into the socket's own buffer for each block.
    void SendPlain(QIODevice& file, QSslSocket& data) {
        const int fd = static_cast<int>(data.socketDescriptor());
        if (fd < 0) Fail("data connection broken", FtpFailureKind::Closed);
        QByteArray buffer(DataBlock, Qt::Uninitialized);
        // A transfer fails when it makes no progress for the read time-out.
        QDeadlineTimer stall(timeouts.readMs);
        for (;;) {
            const qint64 n = file.read(buffer.data(), DataBlock);
            if (n < 0 || (n == 0 && !file.atEnd())) Fail("the local file cannot be read");
            if (n == 0) break;
            qint64 sent = 0;
            while (sent < n) {
                bool wouldBlock = false;
                const std::int64_t w = platform::SendSome(fd, buffer.constData() + sent, n - sent, &wouldBlock);
                if (w > 0) {
                    sent += w;
                    stall.setRemainingTime(timeouts.readMs);
                } else if (wouldBlock) {
                    const int slice = NextSlice(stall);
                    if (slice == 0) Fail("no progress within the read time-out", FtpFailureKind::NoAnswer, timeouts.readMs);
                    platform::WaitWritable(fd, slice);
                } else {
                    Fail("data connection broken", FtpFailureKind::Closed);
                }
            }
        }
    }

    void SendEncrypted(QIODevice& file, QSslSocket& data) {
        QByteArray buffer(DataBlock, Qt::Uninitialized);
        // A transfer fails when it makes no progress for the read time-out.
        QDeadlineTimer stall(timeouts.readMs);
        bool atEnd = false;
        for (;;) {
            if (data.state() != QAbstractSocket::ConnectedState) Fail("data connection broken", FtpFailureKind::Closed);
            if (!atEnd && Unsent(data) < DataHighWater) {
                const qint64 n = file.read(buffer.data(), DataBlock);
                if (n < 0 || (n == 0 && !file.atEnd())) Fail("the local file cannot be read");
                if (n == 0) {
                    atEnd = true;
                } else if (data.write(buffer.constData(), n) != n) {
                    Fail("data connection broken", FtpFailureKind::Closed);
                } else {
                    // Hands the block to the system as far as it takes it, without waiting.
                    data.flush();
                }
                continue;
            }
            const qint64 before = Unsent(data);
            if (before == 0) break;
            const int slice = NextSlice(stall);
            if (slice == 0) Fail("no progress within the read time-out", FtpFailureKind::NoAnswer, timeouts.readMs);
            data.waitForBytesWritten(slice);
            if (Unsent(data) < before) stall.setRemainingTime(timeouts.readMs);
        }
    }

    void SendFile(QIODevice& file, QSslSocket& data) {
        Begin("data transfer");
        if (dataTls) SendEncrypted(file, data);
        else SendPlain(file, data);
        // Over TLS the server may still send on the data connection (a session ticket, its
        // close_notify) after the client's last byte. A socket closed with such bytes unread, or
        // receiving them after its close, resets the connection, and the server then loses
        // the end of the file. So the connection is kept open on a second descriptor, closed
        // for sending only, and read until the server closes it (within the read time-out).
        Descriptor keep(dataTls ? platform::Duplicate(static_cast<int>(data.socketDescriptor())) : -1);
        data.disconnectFromHost();
        const QDeadlineTimer closing(timeouts.readMs);
        while (data.state() != QAbstractSocket::UnconnectedState) {
            const int slice = NextSlice(closing);
            if (slice == 0) Fail("the data connection did not close", FtpFailureKind::NoAnswer, timeouts.readMs);
            data.waitForDisconnected(slice);
        }
        if (keep.fd >= 0) {
            platform::ShutdownSending(keep.fd);
            const QDeadlineTimer end(timeouts.readMs);
            for (;;) {
                const int slice = NextSlice(end);
                if (slice == 0) break;  // the reply to STOR decides
                if (!platform::WaitReadable(keep.fd, slice)) continue;
                char buffer[4096];
                bool wouldBlock = false;
                const std::int64_t n = platform::ReceiveSome(keep.fd, buffer, sizeof buffer, &wouldBlock);
                if (n == 0 || (n < 0 && !wouldBlock)) break;
            }
        }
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
        if (error.kind() != FtpFailureKind::Refused) return false;
        if (OneOf(error.replyCode(), {521, 522, 534})) return true;
        return error.replyCode() == 550 && (error.step() == "EPSV" || error.step() == "PASV" || error.step() == "PORT");
    }

    std::unique_ptr<QSslSocket> OpenData(const QString& remoteName) {
        return passive || passiveFallback ? OpenPassiveData(remoteName) : OpenActiveData(remoteName);
    }

    void Store(QIODevice& file, const QString& remoteName) {
        std::unique_ptr<QSslSocket> data;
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
                Handshake(*data, conf);
            }
            SendFile(file, *data);
        } catch (const FtpError&) {
            CloseNow(*data);
            throw;
        }
        data.reset();
        Begin("STOR");
        Expect(QDeadlineTimer(timeouts.readMs), {226, 250, 225});
    }
};

FtpClient::FtpClient(FtpTimeouts timeouts) : d(std::make_unique<Impl>()) { d->timeouts = timeouts; }

FtpClient::~FtpClient() { d->Close(); }

void FtpClient::setHost(const QString& host) { d->host = host; }
void FtpClient::setPort(int port) { d->port = port; }
void FtpClient::setUser(const QString& user) { d->user = user; }
void FtpClient::setPassword(const QString& password) { d->password = password; }
void FtpClient::setPassive(bool on) { d->passive = on; }
void FtpClient::setTls(bool on) { d->tls = on; }
void FtpClient::setTlsData(bool on) { d->protectData = on; }
bool FtpClient::DataTlsInUse() const { return d->dataTls; }
bool FtpClient::TlsResumed() const { return d->resumed; }
void FtpClient::setTlsFingerprint(const QString& fingerprint) {
    d->pinned = !fingerprint.trimmed().isEmpty();
    d->fingerprint = ParseSha256Fingerprint(fingerprint);
}
QString FtpClient::host() const { return d->host; }
int FtpClient::port() const { return d->port; }
bool FtpClient::PassiveInUse() const { return d->passive || d->passiveFallback; }

void FtpClient::setCancelFlag(const std::atomic<bool>* flag) { d->cancel = flag; }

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
