// Upload benchmark: one full upload cycle of the program's FTP client (connect with log-in, CWD
// to the input directory, store the queue, close) side by side with curl uploading the same file
// to the same directory in the same mode (`curl -T`, one CWD), for queues of 100 and 100,000
// records, measured in one run. Rounds alternate which of the two goes first. The figure
// compared is curl's own time_total (it leaves out curl's process start); the whole curl
// process is printed too.
//
// Rows: active and passive mode against the local page server (scripts/page_server.py on
// pyftpdlib); passive TLS against Debian's pure-ftpd started with `-Y 1` by bench/peers/peer.sh
// (`bash bench/peers/peer.sh start pureftpd --tls`), with which curl's TLS upload works. The
// benchmark takes that server from the VAKTO_PEER_* variables (`eval "$(bash bench/peers/peer.sh
// env pureftpd)"`) or asks peer.sh itself; without it the row is skipped, saying why.
//
//   bench_ftp_upload [rounds]      (default 30, for each row and size)
#include "PageServerProcess.h"
#include "common/AnsiText.h"
#include "link/FtpClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const char* const User = "vakto";
const char* const Password = "bench-only-password";

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray QueueOf(int records) {
    QStringList lines;
    lines.reserve(records);
    for (int i = 0; i < records; ++i) {
        switch (i % 4) {
        case 0: lines << QStringLiteral("1;1;0;Good conditions on 2 m, QRV 144.300 \u00e9\u00e8 #%1").arg(i); break;
        case 1: lines << QStringLiteral("1;2;1;1405 OK1ABC 59 59 JN79 SSB 144 MHz %1").arg(i); break;
        case 2: lines << QStringLiteral("1;2;0;1406 DL\\'1XYZ 55 57 JO62 CW 432 MHz %1").arg(i); break;
        default: lines << QStringLiteral("1;1;1;Rain scatter on 10 GHz \u20ac \\\"beam\\\" NE %1").arg(i); break;
        }
    }
    return vakto::JoinLinesCrLf(lines);
}

// The FTP server of one row.
struct Server {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    QString user = QString::fromLatin1(User);
    QString password = QString::fromLatin1(Password);
    QString uploadDir;  // where the files land, to compare them
    QString fingerprint;
};

// pure-ftpd from bench/peers/peer.sh: the VAKTO_PEER_* variables, else peer.sh's own answer.
std::optional<Server> PeerPureFtpd(QString& why) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.value(QStringLiteral("VAKTO_PEER_PORT")).isEmpty()) {
        QProcess peer;
        peer.start(QStringLiteral("bash"), {QStringLiteral(VAKTO_SOURCE_DIR) +
                                                QStringLiteral("/bench/peers/peer.sh"),
                                            QStringLiteral("env"), QStringLiteral("pureftpd")});
        if (!peer.waitForFinished(20000) || peer.exitCode() != 0) {
            why = QStringLiteral("pure-ftpd is not running (start it with `bash bench/peers/peer.sh "
                                 "start pureftpd --tls`): ") +
                  QString::fromLocal8Bit(peer.readAllStandardError()).trimmed();
            return std::nullopt;
        }
        // "export A=x B=y ...", values quoted for the shell only when they need it.
        const QString line = QString::fromLocal8Bit(peer.readAllStandardOutput());
        const QRegularExpression pair(QStringLiteral("(VAKTO_PEER_[A-Z]+)=(\\S+)"));
        for (auto it = pair.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            env.insert(m.captured(1), m.captured(2).remove(QLatin1Char('\'')));
        }
    }
    Server s;
    s.host = env.value(QStringLiteral("VAKTO_PEER_HOST"), QStringLiteral("127.0.0.1"));
    s.port = env.value(QStringLiteral("VAKTO_PEER_PORT")).toInt();
    s.user = env.value(QStringLiteral("VAKTO_PEER_USER"), QString::fromLatin1(User));
    s.password = env.value(QStringLiteral("VAKTO_PEER_PASSWORD"));
    s.uploadDir = env.value(QStringLiteral("VAKTO_PEER_DIR"));
    s.fingerprint = env.value(QStringLiteral("VAKTO_PEER_FINGERPRINT"));
    if (s.port <= 0 || s.password.isEmpty()) {
        why = QStringLiteral("the VAKTO_PEER_* variables name no server");
        return std::nullopt;
    }
    return s;
}

struct Row {
    const char* name;
    bool passive;
    bool tls;
    std::optional<Server> server;
    QString skipped;  // why the row did not run
};

struct Figures {
    double ours = 0, curlOwn = 0, curlProcess = 0;
    bool sameBytes = false;
    QString failure;
};

Figures Measure(const Row& row, const QString& queuePath, const QByteArray& queue, int records,
                int rounds, const QString& netrcDir) {
    Figures out;
    const Server& s = *row.server;
    // curl reads the account from a netrc file, so the password is not on its command line.
    const QString netrc = netrcDir + QStringLiteral("/netrc");
    {
        QFile f(netrc);
        if (!f.open(QIODevice::WriteOnly)) return out;
        f.write("machine " + s.host.toLatin1() + " login " + s.user.toLatin1() + " password " +
                s.password.toLatin1() + "\n");
    }
    vakto::FtpClient ftp;
    ftp.SetHost(s.host);
    ftp.SetPort(s.port);
    ftp.SetUser(s.user);
    ftp.SetPassword(s.password);
    ftp.SetPassive(row.passive);
    ftp.SetTls(row.tls);
    ftp.SetTlsFingerprint(s.fingerprint);

    const QString ourName = QStringLiteral("xx9abc_%1.txt").arg(records);
    const QString curlName = QStringLiteral("curl_%1.txt").arg(records);
    const QString curlUrl = QStringLiteral("ftp://%1:%2/dxp/dovaze/input/%3").arg(s.host).arg(s.port).arg(curlName);
    QStringList curlArgs{QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("--netrc-file"),
                         netrc, QStringLiteral("--ftp-method"), QStringLiteral("singlecwd"),
                         QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                         QStringLiteral("%{time_total}")};
    if (row.passive) curlArgs << QStringLiteral("--ftp-pasv");
    else curlArgs << QStringLiteral("-P") << QStringLiteral("127.0.0.1") << QStringLiteral("--disable-eprt");
    if (row.tls) curlArgs << QStringLiteral("--ssl-reqd") << QStringLiteral("-k");
    curlArgs << QStringLiteral("-T") << queuePath << curlUrl;

    auto runOurs = [&]() -> double {
        QElapsedTimer t;
        t.start();
        ftp.Connect();
        ftp.ChangeDir(QStringLiteral("dxp/dovaze/input"));
        ftp.Put(queuePath, ourName);
        ftp.Disconnect();
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> ours, curlOwn, curlProcess;
    auto runCurl = [&]() -> bool {
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start(QStringLiteral("/usr/bin/curl"), curlArgs);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            out.failure = QStringLiteral("curl failed (exit %1): %2")
                              .arg(curl.exitCode())
                              .arg(QString::fromLocal8Bit(curl.readAllStandardError()).trimmed());
            return false;
        }
        curlProcess.push_back(t.nsecsElapsed() / 1e6);
        curlOwn.push_back(QString::fromLatin1(curl.readAllStandardOutput()).toDouble() * 1000);
        return true;
    };
    try {
        // One warm-up of each, not counted.
        runOurs();
        if (!runCurl()) return out;
        curlOwn.clear();
        curlProcess.clear();
        for (int i = 0; i < rounds; ++i) {
            if (i % 2 == 0) {
                ours.push_back(runOurs());
                if (!runCurl()) return out;
            } else {
                if (!runCurl()) return out;
                ours.push_back(runOurs());
            }
        }
    } catch (const vakto::FtpError& e) {
        out.failure = QStringLiteral("our upload failed: ") + QString::fromLocal8Bit(e.what());
        return out;
    }
    QFile a(s.uploadDir + QLatin1Char('/') + ourName);
    QFile b(s.uploadDir + QLatin1Char('/') + curlName);
    out.sameBytes = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
                    a.readAll() == queue && b.readAll() == queue;
    out.ours = Median(ours);
    out.curlOwn = Median(curlOwn);
    out.curlProcess = Median(curlProcess);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString root = work.filePath(QStringLiteral("server"));

    QProcess pageServer;
    int port = 0;
    if (!StartPageServer(pageServer, root, work.filePath(QStringLiteral("port")), User, Password, port)) {
        std::fprintf(stderr, "the page server did not start: %s\n",
                     pageServer.readAllStandardError().constData());
        return 1;
    }
    Server local;
    local.port = port;
    local.uploadDir = root + QStringLiteral("/dxp/dovaze/input");

    QString why;
    std::optional<Server> pure = PeerPureFtpd(why);
    std::vector<Row> rows{
        {"active, pyftpdlib", false, false, local, {}},
        {"passive, pyftpdlib", true, false, local, {}},
        {"passive TLS, pure-ftpd -Y 1", true, true, pure, why},
    };

    bool allSame = true;
    std::printf("FTP upload cycle: connect + log-in, [AUTH TLS, PBSZ, PROT,] TYPE I, SYST, CWD, "
                "PORT or EPSV, STOR, close\n");
    std::printf("ours = the program's FtpClient in this process; curl = curl -T, its own "
                "time_total (its whole process in brackets); medians\n\n");
    std::printf("| %-28s | %-8s | %6s | %10s | %10s | %14s | %7s |\n", "row", "records", "rounds",
                "ours ms", "curl ms", "(process ms)", "ratio");
    std::printf("|------------------------------|----------|--------|------------|------------|----------------|---------|\n");
    for (const int records : {100, 100000}) {
        const QByteArray queue = QueueOf(records);
        const QString queuePath = work.filePath(QStringLiteral("VaktoOutgoing_%1.txt").arg(records));
        {
            QFile f(queuePath);
            if (!f.open(QIODevice::WriteOnly) || f.write(queue) != queue.size()) return 1;
        }
        const int n = rounds;
        for (const Row& row : rows) {
            if (!row.server) {
                std::printf("| %-28s | %8d | skipped: %s\n", row.name, records, qPrintable(row.skipped));
                continue;
            }
            const Figures f = Measure(row, queuePath, queue, records, n, work.path());
            if (!f.failure.isEmpty()) {
                std::printf("| %-28s | %8d | failed: %s\n", row.name, records, qPrintable(f.failure));
                allSame = false;
                continue;
            }
            allSame = allSame && f.sameBytes;
            std::printf("| %-28s | %8d | %6d | %10.2f | %10.2f | %14.2f | %7.3f |%s\n", row.name,
                        records, n, f.ours, f.curlOwn, f.curlProcess, f.ours / f.curlOwn,
                        f.sameBytes ? "" : " stored bytes DIFFER");
            std::fflush(stdout);
        }
        std::printf("   (%d records: %lld bytes)\n", records, static_cast<long long>(queue.size()));
    }
    std::printf("\nGoal: ratio ours/curl time_total at most 1.0 in every row. Stored files equal "
                "the queue: %s\n", allSame ? "yes" : "NO");

    pageServer.terminate();
    pageServer.waitForFinished(3000);
    return allSame ? 0 : 1;
}
