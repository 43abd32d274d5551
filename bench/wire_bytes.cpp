// Bytes on the wire: every IP byte, headers included, of every connection of an FTP session of
// the program's own client, counted from a loopback capture with tcpdump (run as root). Phases:
// the log-in (connect, [AUTH TLS, handshake,] USER, PASS, [PBSZ, PROT,] TYPE, SYST, CWD); a post
// on the open connection (one 51-byte line, one store; the mean of ten); an idle hour (the
// keep-alive's NOOP at 580 s and its close at 900 s, driven at once here: nothing else goes on
// the wire in that hour); a log-in after that close (TLS: resumed); a post after it; an hour of
// log-ins by themselves while the server is down (its port refuses: the attempts the link's
// pauses give in 3600 s).
//
// Rows: Debian's vsftpd from bench/peers/peer.sh (which the benchmark starts and stops itself,
// so it runs as root), in clear, with TLS, and with TLSData=0 (against a vsftpd that allows PROT C,
// and against one that refuses it); the project's page server (scripts/page_server.py, its TLS
// variant from tests/support/test_page_server.py) in the same modes; proftpd and pure-ftpd with
// TLS for the HelloRetryRequest check. Passive data connections throughout. One TLS row logs in
// to "localhost" in place of 127.0.0.1: a host name goes into the ClientHello (SNI), and OpenSSL
// then pads the first ClientHello to 512 bytes.
//
// Reference, measured in the same run: the same line as an HTTPS POST with Qt's network access
// manager on a kept-alive connection to a local Python HTTPS server (bench/https_post_server.py),
// and on a new connection.
//
//   bench_wire_bytes [vsftpd|page|proftpd|pureftpd ...]   (default: all)
#include "PageServerProcess.h"
#include "link/FtpClient.h"
#include "link/PageServerLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>
#include <QCryptographicHash>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const User = "vakto";
const char* const Password = "bench-only-password";
const QString RemoteDir = QStringLiteral("dxp/dovaze/input");

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One captured packet: its time, its IP length, its ports and the first bytes of its TCP payload.
struct Packet {
    std::int64_t us = 0;
    int ipBytes = 0;
    quint16 sport = 0, dport = 0;
    bool syn = false, ack = false;
    QByteArray payload;
};

// tcpdump on the loopback interface, writing pcap to a pipe that a thread of ours reads.
class Capture {
public:
    ~Capture() { Stop(); }

    bool Start(const QString& filter, QString& why) {
        int out[2];
        if (pipe(out) != 0) return why = QStringLiteral("no pipe"), false;
        errFile_ = QStringLiteral("/tmp/vakto-wire-tcpdump-%1.err").arg(getpid());
        const QByteArray err = errFile_.toLocal8Bit(), f = filter.toLocal8Bit();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            FILE* e = std::freopen(err.constData(), "w", stderr);
            (void)e;
            execlp("tcpdump", "tcpdump", "-i", "lo", "-U", "--immediate-mode", "-s", "512", "-n", "-w",
                   "-", f.constData(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        fd_ = out[0];
        reader_ = std::thread([this] { Read(); });
        // tcpdump says "listening on" once it captures.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            QFile e(errFile_);
            if (e.open(QIODevice::ReadOnly) && e.readAll().contains("listening on")) return true;
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                QFile e2(errFile_);
                e2.open(QIODevice::ReadOnly);
                why = QStringLiteral("tcpdump ended: ") + QString::fromLocal8Bit(e2.readAll()).trimmed();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        why = QStringLiteral("tcpdump did not start listening");
        return false;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGINT);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (!errFile_.isEmpty()) QFile::remove(errFile_);
    }

    // Waits until no packet has come for quietMs (at most maxMs).
    void Quiet(int quietMs = 300, int maxMs = 15000) {
        const std::int64_t end = NowUs() + maxMs * 1000LL;
        for (;;) {
            std::int64_t last;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                last = lastArrival_;
            }
            const std::int64_t now = NowUs();
            if (now - last >= quietMs * 1000LL || now > end) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<Packet> Between(std::int64_t from, std::int64_t to) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Packet> out;
        for (const Packet& p : packets_)
            if (p.us >= from && p.us < to) out.push_back(p);
        return out;
    }

private:
    void Read() {
        QByteArray buffer;
        bool header = false;
        int linkHeader = 14;
        bool nanos = false;
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return;
            buffer.append(chunk, n);
            qsizetype at = 0;
            auto u32 = [&](qsizetype i) {
                quint32 v;
                std::memcpy(&v, buffer.constData() + i, 4);
                return v;
            };
            if (!header) {
                if (buffer.size() < 24) continue;
                const quint32 magic = u32(0);
                nanos = magic == 0xa1b23c4d;
                const quint32 link = u32(20);
                linkHeader = link == 1 ? 14 : link == 113 ? 16 : link == 276 ? 20 : link == 0 ? 4 : 0;
                header = true;
                at = 24;
            }
            while (buffer.size() - at >= 16) {
                const quint32 sec = u32(at), frac = u32(at + 4), incl = u32(at + 8), orig = u32(at + 12);
                if (buffer.size() - at - 16 < incl) break;
                const auto* p = reinterpret_cast<const unsigned char*>(buffer.constData() + at + 16);
                Packet packet;
                packet.us = sec * 1000000LL + (nanos ? frac / 1000 : frac);
                packet.ipBytes = static_cast<int>(orig) - linkHeader;
                const unsigned char* ip = p + linkHeader;
                const qsizetype ipLen = static_cast<qsizetype>(incl) - linkHeader;
                if (ipLen >= 20 && (ip[0] >> 4) == 4 && ip[9] == 6) {
                    const int ihl = (ip[0] & 15) * 4;
                    const unsigned char* tcp = ip + ihl;
                    if (ipLen >= ihl + 20) {
                        packet.sport = static_cast<quint16>(tcp[0] << 8 | tcp[1]);
                        packet.dport = static_cast<quint16>(tcp[2] << 8 | tcp[3]);
                        packet.syn = tcp[13] & 0x02;
                        packet.ack = tcp[13] & 0x10;
                        const int off = (tcp[12] >> 4) * 4;
                        const int totalIp = ip[2] << 8 | ip[3];
                        const qsizetype payloadLen = std::min<qsizetype>(ipLen, totalIp) - ihl - off;
                        if (payloadLen > 0)
                            packet.payload = QByteArray(reinterpret_cast<const char*>(tcp + off), payloadLen);
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    packets_.push_back(std::move(packet));
                    lastArrival_ = NowUs();
                }
                at += 16 + incl;
            }
            buffer.remove(0, at);
        }
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    QString errFile_;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<Packet> packets_;
    std::int64_t lastArrival_ = 0;
};

// What one phase put on the wire.
struct Stats {
    qint64 bytes = 0;
    int packets = 0;
    int connections = 0;    // SYNs the client sent
    int clientHellos = 0;
    int helloRetries = 0;   // HelloRetryRequests the server sent
    int largestHello = 0;   // the largest ClientHello record, bytes
    int runs = 1;           // phases this is the mean of
    QString failure;

    Stats& operator+=(const Stats& o) {
        bytes += o.bytes;
        packets += o.packets;
        connections += o.connections;
        clientHellos += o.clientHellos;
        helloRetries += o.helloRetries;
        largestHello = std::max(largestHello, o.largestHello);
        if (failure.isEmpty()) failure = o.failure;
        return *this;
    }
    double Mean() const { return static_cast<double>(bytes) / runs; }
};

// The server random of a HelloRetryRequest (RFC 8446, 4.1.3).
const QByteArray HelloRetryMagic = QByteArray::fromHex(
    "CF21AD74E59A6111BE1D8C021E65B891C2A211167ABB8C5E079E09E2C8A8339C");

Stats Count(const std::vector<Packet>& packets, const std::function<bool(quint16)>& serverPort) {
    Stats s;
    for (const Packet& p : packets) {
        const bool fromServer = serverPort(p.sport);
        s.bytes += p.ipBytes;
        ++s.packets;
        if (p.syn && !p.ack && !fromServer) ++s.connections;
        const QByteArray& d = p.payload;
        if (fromServer) {
            if (d.contains(HelloRetryMagic)) ++s.helloRetries;
        } else {
            // The records that start in this segment (a second ClientHello follows a
            // ChangeCipherSpec in the same segment).
            qsizetype at = 0;
            while (at + 6 <= d.size() && (d[at] == 0x14 || d[at] == 0x15 || d[at] == 0x16 || d[at] == 0x17) &&
                   d[at + 1] == 0x03) {
                const int length = (static_cast<unsigned char>(d[at + 3]) << 8) | static_cast<unsigned char>(d[at + 4]);
                if (d[at] == 0x16 && d[at + 5] == 0x01) {
                    ++s.clientHellos;
                    s.largestHello = std::max(s.largestHello, 5 + length);
                }
                at += 5 + length;
            }
        }
    }
    return s;
}

// Runs what a phase does and counts its packets: the capture is quiet before and after.
Stats Phase(Capture& capture, const std::function<bool(quint16)>& serverPort, const std::function<void()>& run) {
    capture.Quiet();
    const std::int64_t from = NowUs();
    QString failure;
    try {
        run();
    } catch (const vakto::FtpError& e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    capture.Quiet();
    const std::vector<Packet> packets = capture.Between(from, NowUs());
    if (qEnvironmentVariableIsSet("VAKTO_WIRE_DUMP")) {
        // Every packet: direction, IP bytes, TCP payload bytes, and the TLS records that start
        // in it (type:length).
        for (const Packet& p : packets) {
            QString records;
            const QByteArray& d = p.payload;
            qsizetype at = 0;
            while (at + 5 <= d.size() && d[at] >= 0x14 && d[at] <= 0x17 && d[at + 1] == 0x03) {
                const int length = (static_cast<unsigned char>(d[at + 3]) << 8) | static_cast<unsigned char>(d[at + 4]);
                records += QStringLiteral(" %1:%2").arg(static_cast<int>(d[at])).arg(length);
                if (d[at] == 0x16 && at + 5 < d.size()) records += QStringLiteral("(hs %1)").arg(static_cast<int>(d[at + 5]));
                at += 5 + length;
            }
            std::printf("      %s %5d -> %5d  ip %4d  tcp payload %4lld%s%s\n", serverPort(p.sport) ? "S" : "C", p.sport,
                        p.dport, p.ipBytes, static_cast<long long>(d.size()), p.syn ? " SYN" : "", qPrintable(records));
        }
    }
    Stats s = Count(packets, serverPort);
    s.failure = failure;
    return s;
}

// An FTP server of a row: where it is, and how to stop it.
struct Server {
    QString name;
    int port = 0;
    int pasvLo = 0, pasvHi = 0;
    QString user = QString::fromLatin1(User);
    QString password = QString::fromLatin1(Password);
    QString fingerprint;
    std::function<void()> stop;
};

QString PeerScript() { return QStringLiteral(VAKTO_SOURCE_DIR) + QStringLiteral("/bench/peers/peer.sh"); }

bool RunPeer(const QStringList& args, QString& out, QString& why) {
    QProcess peer;
    peer.start(QStringLiteral("bash"), QStringList{PeerScript()} + args);
    if (!peer.waitForFinished(300000) || peer.exitCode() != 0) {
        why = QStringLiteral("peer.sh %1 failed: %2")
                  .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(peer.readAllStandardError()).trimmed());
        return false;
    }
    out = QString::fromLocal8Bit(peer.readAllStandardOutput());
    return true;
}

QString Field(const QString& info, const QString& name) {
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char(':'))) return line.mid(name.size() + 1).trimmed();
    return {};
}

// A bench/peers server started afresh in the given mode.
std::optional<Server> StartPeer(const QString& name, const QStringList& mode, QString& why) {
    QString out;
    RunPeer({QStringLiteral("stop"), name}, out, why);
    if (!RunPeer(QStringList{QStringLiteral("start"), name} + mode, out, why)) return std::nullopt;
    Server s;
    s.name = name;
    s.port = Field(out, QStringLiteral("port")).toInt();
    const QStringList range = Field(out, QStringLiteral("passive")).split(QLatin1Char('-'));
    s.pasvLo = range.value(0).toInt();
    s.pasvHi = range.value(1).toInt();
    s.user = Field(out, QStringLiteral("user"));
    s.password = Field(out, QStringLiteral("password"));
    const QString fp = Field(out, QStringLiteral("fingerprint"));
    if (fp.contains(QLatin1Char('='))) s.fingerprint = fp.section(QLatin1Char('='), 1);
    s.stop = [name] {
        QString o, w;
        RunPeer({QStringLiteral("stop"), name}, o, w);
    };
    if (s.port <= 0 || s.pasvLo <= 0) {
        why = QStringLiteral("peer.sh start printed no port");
        return std::nullopt;
    }
    return s;
}

// A free block of count + 1 loopback ports.
int FreePortBlock(int count) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int base = 30000 + static_cast<int>((NowUs() / 7 + attempt * 977) % 25000);
        bool free = true;
        for (int p = base; p <= base + count && free; ++p) {
            QTcpServer probe;
            free = probe.listen(QHostAddress::LocalHost, static_cast<quint16>(p));
        }
        if (free) return base;
    }
    return 0;
}

struct Files {
    QString dir, cert, key, fingerprint;
};

// The project's page server, its TLS variant with the certificate when tls is set.
std::optional<Server> StartPage(const Files& files, bool tls, bool dataOptional, std::shared_ptr<QProcess>& process,
                                QString& why) {
    const int base = FreePortBlock(10);
    if (base == 0) return why = QStringLiteral("no free ports"), std::nullopt;
    process = std::make_shared<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGE_SERVER_PASSWORD"), QString::fromLatin1(Password));
    process->setProcessEnvironment(env);
    const QString portFile = files.dir + QStringLiteral("/page-port");
    QFile::remove(portFile);
    QStringList args{QStringLiteral(VAKTO_SOURCE_DIR) + QStringLiteral("/tests/support/test_page_server.py"),
                     QStringLiteral("--root"), files.dir + QStringLiteral("/page-root"), QStringLiteral("--user"),
                     QString::fromLatin1(User), QStringLiteral("--port"), QString::number(base),
                     QStringLiteral("--port-file"), portFile, QStringLiteral("--passive-ports"),
                     QStringLiteral("%1-%2").arg(base + 1).arg(base + 10)};
    if (tls) args << QStringLiteral("--tls-cert") << files.cert << QStringLiteral("--tls-key") << files.key;
    if (dataOptional) args << QStringLiteral("--tls-data-optional");
    process->start(QStringLiteral(VAKTO_TEST_PYTHON), args);
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(portFile)) {
        if (deadline.hasExpired() || process->state() == QProcess::NotRunning) {
            why = QStringLiteral("the page server did not start: ") +
                  QString::fromLocal8Bit(process->readAllStandardError());
            return std::nullopt;
        }
        process->waitForFinished(20);
    }
    Server s;
    s.name = QStringLiteral("page server");
    s.port = base;
    s.pasvLo = base + 1;
    s.pasvHi = base + 10;
    if (tls) s.fingerprint = files.fingerprint;
    std::shared_ptr<QProcess> p = process;
    s.stop = [p] {
        p->terminate();
        p->waitForFinished(5000);
    };
    return s;
}

// The payload: one blog line of 51 bytes as the queue file carries it.
QByteArray Line() {
    QByteArray line = "1;1;0;Good conditions on 2 m, QRV 144.300, JN79.";
    while (line.size() < 49) line += '.';
    return line.left(49) + "\r\n";
}

// The log-ins the link starts in an hour while the server is down: the first at once, then one
// after each of its pauses.
int RetriesInAnHour() {
    int attempts = 0;
    qint64 t = 0;
    while (t < 3600000) {
        t += vakto::RetryPauseMs(attempts);
        ++attempts;
    }
    return attempts;
}

struct Row {
    QString name;
    bool tls = false;
    bool tlsData = true;  // the data connections protected (TLSData=1)
    std::function<std::optional<Server>(QString&)> start;
    // A host name makes the ClientHello carry it (SNI), as a log-in to a real server does.
    QString host = QStringLiteral("127.0.0.1");
};

struct Result {
    QString name;
    bool tls = false, tlsData = true;
    Stats login, post, idle, resumed, postAfter, retries;
    QString skipped;
};

Result Measure(const Row& row) {
    Result r;
    r.name = row.name;
    r.tls = row.tls;
    r.tlsData = row.tlsData;
    QString why;
    std::optional<Server> server = row.start(why);
    if (!server) {
        r.skipped = why;
        return r;
    }
    const Server s = *server;
    auto serverPort = [s](quint16 p) { return p == s.port || (p >= s.pasvLo && p <= s.pasvHi); };
    Capture capture;
    if (!capture.Start(QStringLiteral("tcp and (port %1 or portrange %2-%3)").arg(s.port).arg(s.pasvLo).arg(s.pasvHi),
                       why)) {
        r.skipped = why;
        s.stop();
        return r;
    }
    vakto::FtpClient ftp;
    ftp.SetHost(row.host);
    ftp.SetPort(s.port);
    ftp.SetUser(s.user);
    ftp.SetPassword(s.password);
    ftp.SetPassive(true);
    ftp.SetTls(row.tls);
    ftp.SetTlsFingerprint(s.fingerprint);
    ftp.SetTlsData(row.tlsData);
    const QByteArray line = Line();
    int n = 0;
    auto logIn = [&] {
        ftp.Connect();
        ftp.ChangeDir(RemoteDir);
    };
    auto post = [&] { ftp.Put(line, QStringLiteral("xx9abc_%1.txt").arg(++n, 3, 10, QLatin1Char('0'))); };
    r.login = Phase(capture, serverPort, logIn);
    r.post.runs = 0;
    for (int i = 0; i < 10; ++i) {
        r.post += Phase(capture, serverPort, post);
        ++r.post.runs;
    }
    r.idle = Phase(capture, serverPort, [&] {
        ftp.Noop();        // the keep-alive's NOOP at 580 s
        ftp.Disconnect();  // its close at 900 s
    });
    r.resumed = Phase(capture, serverPort, logIn);
    r.postAfter = Phase(capture, serverPort, post);
    ftp.Disconnect();
    capture.Quiet();
    s.stop();
    r.retries = Phase(capture, serverPort, [&] {
        for (int i = 0, n = RetriesInAnHour(); i < n; ++i) {
            try {
                ftp.Connect();
            } catch (const vakto::FtpError&) {
            }
        }
    });
    capture.Stop();
    return r;
}

// The reference: the same line as an HTTPS POST with Qt's network access manager.
struct Https {
    double keptAlive = 0, keptPackets = 0, fresh = 0, first = 0;
    int firstHello = 0, helloRetries = 0;
    QString failure;
};

Https MeasureHttps(const Files& files) {
    Https h;
    QProcess server;
    const QString portFile = files.dir + QStringLiteral("/https-port");
    server.start(QStringLiteral(VAKTO_TEST_PYTHON),
                 {QStringLiteral(VAKTO_SOURCE_DIR) + QStringLiteral("/bench/https_post_server.py"),
                  QStringLiteral("--cert"), files.cert, QStringLiteral("--key"), files.key,
                  QStringLiteral("--port-file"), portFile});
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(portFile) && !deadline.hasExpired()) server.waitForFinished(20);
    QFile pf(portFile);
    const int port = pf.open(QIODevice::ReadOnly) ? pf.readAll().trimmed().toInt() : 0;
    if (port <= 0) {
        h.failure = QStringLiteral("the HTTPS server did not start");
        return h;
    }
    Capture capture;
    QString why;
    if (!capture.Start(QStringLiteral("tcp and port %1").arg(port), why)) {
        h.failure = why;
        return h;
    }
    auto serverPort = [port](quint16 p) { return p == port; };
    QNetworkAccessManager nam;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(files.cert));
    const QByteArray line = Line();
    auto post = [&] {
        QNetworkRequest request(QUrl(QStringLiteral("https://127.0.0.1:%1/dxp/dovaze/input").arg(port)));
        request.setSslConfiguration(conf);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
        QNetworkReply* reply = nam.post(request, line);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        if (reply->error() != QNetworkReply::NoError && h.failure.isEmpty())
            h.failure = reply->errorString();
        reply->deleteLater();
    };
    const Stats first = Phase(capture, serverPort, post);
    h.first = first.bytes;
    h.firstHello = first.largestHello;
    h.helloRetries = first.helloRetries;
    Stats kept;
    kept.runs = 0;
    for (int i = 0; i < 10; ++i) {
        kept += Phase(capture, serverPort, post);
        ++kept.runs;
    }
    h.keptAlive = kept.Mean();
    h.keptPackets = static_cast<double>(kept.packets) / kept.runs;
    Stats fresh;
    fresh.runs = 0;
    for (int i = 0; i < 3; ++i) {
        fresh += Phase(capture, serverPort, [&] {
            nam.clearConnectionCache();
            post();
        });
        ++fresh.runs;
    }
    h.fresh = fresh.Mean();
    capture.Stop();
    server.terminate();
    server.waitForFinished(5000);
    return h;
}

bool MakeCertificate(Files& files) {
    files.cert = files.dir + QStringLiteral("/cert.pem");
    files.key = files.dir + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"), QStringLiteral("-keyout"), files.key,
                   QStringLiteral("-out"), files.cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) return false;
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(files.cert);
    if (certs.isEmpty()) return false;
    files.fingerprint = QString::fromLatin1(certs.first().digest(QCryptographicHash::Sha256).toHex(':'));
    return true;
}

bool Ok(const Stats& s) { return s.failure.isEmpty() && s.bytes > 0; }

void PrintPhase(const char* phase, const Stats& s, double https, const QByteArray& line) {
    const double mean = s.Mean();
    std::printf("|   %-34s | %8.0f | %6.1f | %5.1f | %4d | %6d | %4d | %6d | %7.1f | %6.2f |%s\n", phase, mean,
                static_cast<double>(s.packets) / s.runs, static_cast<double>(s.connections) / s.runs,
                s.runs, s.clientHellos, s.helloRetries, s.largestHello, mean / line.size(),
                https > 0 ? mean / https : 0.0,
                s.failure.isEmpty() ? "" : qPrintable(QStringLiteral(" FAILED: ") + s.failure));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList only;
    for (int i = 1; i < argc; ++i) only << QString::fromLocal8Bit(argv[i]);
    auto wanted = [&](const char* server) { return only.isEmpty() || only.contains(QLatin1String(server)); };
    if (geteuid() != 0) {
        std::fprintf(stderr, "bench_wire_bytes captures with tcpdump and starts bench/peers servers: run it as root\n");
        return 2;
    }
    QTemporaryDir work;
    Files files;
    files.dir = work.path();
    if (!work.isValid() || !MakeCertificate(files)) {
        std::fprintf(stderr, "no certificate (openssl)\n");
        return 1;
    }
    const QByteArray line = Line();

    const Https https = MeasureHttps(files);
    std::printf("Bytes on the wire: every IP byte of every connection (tcpdump on lo), passive mode, "
                "one line of %lld bytes a post\n\n",
                static_cast<long long>(line.size()));
    if (!https.failure.isEmpty()) std::printf("HTTPS reference FAILED: %s\n", qPrintable(https.failure));
    std::printf("Reference, Qt's network access manager to a local Python HTTPS server, same line:\n"
                "  POST on a kept-alive connection: %.0f bytes in %.1f packets (%.1f x payload)\n"
                "  POST on a new connection:        %.0f bytes\n"
                "  first POST (new connection):     %.0f bytes, ClientHello %d bytes, HelloRetryRequests %d\n\n",
                https.keptAlive, https.keptPackets, https.keptAlive / line.size(), https.fresh, https.first, https.firstHello,
                https.helloRetries);

    std::shared_ptr<QProcess> page;
    std::vector<Row> rows;
    auto peer = [](const char* name, QStringList mode) {
        return [name, mode](QString& why) { return StartPeer(QString::fromLatin1(name), mode, why); };
    };
    auto pageServer = [&](bool tls, bool optional) {
        return [&files, &page, tls, optional](QString& why) { return StartPage(files, tls, optional, page, why); };
    };
    const QStringList tls{QStringLiteral("--tls")};
    const QStringList clearData{QStringLiteral("--tls"), QStringLiteral("--clear-data")};
    if (wanted("vsftpd")) {
        rows.push_back({QStringLiteral("vsftpd, clear"), false, true, peer("vsftpd", {})});
        rows.push_back({QStringLiteral("vsftpd, TLS"), true, true, peer("vsftpd", tls)});
        rows.push_back({QStringLiteral("vsftpd, TLS, host name localhost"), true, true, peer("vsftpd", tls),
                        QStringLiteral("localhost")});
        rows.push_back({QStringLiteral("vsftpd, TLS, TLSData=0"), true, false, peer("vsftpd", clearData)});
        rows.push_back({QStringLiteral("vsftpd, TLS, TLSData=0, PROT C refused"), true, false, peer("vsftpd", tls)});
    }
    if (wanted("page")) {
        rows.push_back({QStringLiteral("page server, clear"), false, true, pageServer(false, false)});
        rows.push_back({QStringLiteral("page server, TLS"), true, true, pageServer(true, false)});
        rows.push_back({QStringLiteral("page server, TLS, TLSData=0"), true, false, pageServer(true, true)});
    }
    if (wanted("proftpd")) rows.push_back({QStringLiteral("proftpd, TLS"), true, true, peer("proftpd", tls)});
    if (wanted("pureftpd")) rows.push_back({QStringLiteral("pure-ftpd -Y 1, TLS"), true, true, peer("pureftpd", tls)});

    std::printf("| %-36s | %8s | %6s | %5s | %4s | %6s | %4s | %6s | %7s | %6s |\n", "row / phase", "bytes", "pkts",
                "conns", "runs", "hellos", "HRR", "max CH", "x line", "x HTTPS");
    std::printf("|--------------------------------------|----------|--------|-------|------|--------|------|--------|---------|--------|\n");
    std::vector<Result> results;
    int helloRetries = 0;
    for (const Row& row : rows) {
        const Result r = Measure(row);
        if (!r.skipped.isEmpty()) {
            std::printf("| %s: skipped: %s\n", qPrintable(r.name), qPrintable(r.skipped));
            continue;
        }
        std::printf("| %-36s |\n", qPrintable(r.name));
        PrintPhase("log-in", r.login, https.keptAlive, line);
        PrintPhase("post on the open connection", r.post, https.keptAlive, line);
        PrintPhase("idle hour (NOOP at 580 s, close)", r.idle, https.keptAlive, line);
        PrintPhase("log-in after the close", r.resumed, https.keptAlive, line);
        PrintPhase("post after that log-in", r.postAfter, https.keptAlive, line);
        PrintPhase("hour of retries, server down", r.retries, https.keptAlive, line);
        std::fflush(stdout);
        helloRetries += r.login.helloRetries + r.post.helloRetries + r.resumed.helloRetries + r.postAfter.helloRetries;
        results.push_back(r);
    }

    std::printf("\nGoals (KB = 1000 bytes):\n");
    for (const Result& r : results) {
        if (!r.tls) continue;
        if (r.tlsData) {
            std::printf("  %-40s post %6.0f <= 2000: %-3s  log-in %6.0f <= 4000: %-3s  resumed log-in %6.0f <= 2500: %-3s  "
                        "idle hour %5.0f <= 1000: %s\n",
                        qPrintable(r.name), r.post.Mean(), r.post.Mean() <= 2000 && Ok(r.post) ? "yes" : "NO", r.login.Mean(),
                        r.login.Mean() <= 4000 && Ok(r.login) ? "yes" : "NO", r.resumed.Mean(), r.resumed.Mean() <= 2500 && Ok(r.resumed) ? "yes" : "NO",
                        r.idle.Mean(), r.idle.Mean() <= 1000 && Ok(r.idle) ? "yes" : "NO");
        } else {
            std::printf("  %-40s post %6.0f = %.2f x the kept-alive HTTPS POST, <= 1.10: %s\n", qPrintable(r.name),
                        r.post.Mean(), r.post.Mean() / https.keptAlive,
                        r.post.Mean() <= 1.1 * https.keptAlive && Ok(r.post) ? "yes" : "NO");
        }
    }
    std::printf("  HelloRetryRequests in all TLS rows: %d (goal 0)\n", helloRetries);
    return 0;
}
