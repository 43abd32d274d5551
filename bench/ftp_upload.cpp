// Upload benchmark: one full upload cycle of the program's FTP client (connect with log-in, CWD
// to the input directory, store a queue of 100 records, close) against the local page server
// (scripts/page_server.py on pyftpdlib), side by side with /usr/bin/curl uploading the same file
// to the same directory, also over an active data connection (curl -P with PORT, one CWD).
// Rounds alternate which of the two goes first. Prints median times and the ratio ours/curl.
//
//   bench_ftp_upload [rounds]      (default 30)
#include "common/AnsiText.h"
#include "server/FtpClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const User = "vakto";
const char* const Password = "bench-only-password";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QByteArray QueueOf100Records() {
    QStringList lines;
    for (int i = 0; i < 100; ++i) {
        switch (i % 4) {
        case 0: lines << QStringLiteral("1;1;0;Good conditions on 2 m, QRV 144.300 \u00e9\u00e8 #%1").arg(i); break;
        case 1: lines << QStringLiteral("1;2;1;1405 OK1ABC 59 59 JN79 SSB 144 MHz %1").arg(i); break;
        case 2: lines << QStringLiteral("1;2;0;1406 DL\\'1XYZ 55 57 JO62 CW 432 MHz %1").arg(i); break;
        default: lines << QStringLiteral("1;1;1;Rain scatter on 10 GHz \u20ac \\\"beam\\\" NE %1").arg(i); break;
        }
    }
    return vakto::JoinLinesCrLf(lines);
}

bool StartServer(QProcess& server, const QString& root, const QString& portFile, int& port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGE_SERVER_PASSWORD"), QString::fromLatin1(Password));
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(VAKTO_TEST_PYTHON),
                 {QStringLiteral(VAKTO_SOURCE_DIR) + QStringLiteral("/scripts/page_server.py"),
                  QStringLiteral("--root"), root, QStringLiteral("--user"), QString::fromLatin1(User),
                  QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--port-file"), portFile});
    if (!server.waitForStarted(5000)) return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            port = QString::fromLatin1(f.readAll()).trimmed().toInt();
            if (port > 0) return true;
        }
        if (server.state() == QProcess::NotRunning) return false;
        server.waitForFinished(20);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;

    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString root = work.filePath(QStringLiteral("server"));
    const QString queuePath = work.filePath(QStringLiteral("VaktoOutgoing.txt"));
    const QByteArray queue = QueueOf100Records();
    {
        QFile f(queuePath);
        if (!f.open(QIODevice::WriteOnly) || f.write(queue) != queue.size()) return 1;
    }
    // curl reads the account from a netrc file, so the password is not on its command line.
    const QString netrc = work.filePath(QStringLiteral("netrc"));
    {
        QFile f(netrc);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(QByteArray("machine 127.0.0.1 login ") + User + " password " + Password + "\n");
    }

    QProcess server;
    int port = 0;
    if (!StartServer(server, root, work.filePath(QStringLiteral("port")), port)) {
        std::fprintf(stderr, "the page server did not start: %s\n",
                     server.readAllStandardError().constData());
        return 1;
    }

    vakto::FtpClient ftp;
    ftp.setHost(QStringLiteral("127.0.0.1"));
    ftp.setPort(port);
    ftp.setUser(QString::fromLatin1(User));
    ftp.setPassword(QString::fromLatin1(Password));

    const QString curlUrl = QStringLiteral("ftp://127.0.0.1:%1/dxp/dovaze/input/curl_100.txt").arg(port);
    const QStringList curlArgs{QStringLiteral("-s"), QStringLiteral("-S"),
                               QStringLiteral("--netrc-file"), netrc,
                               QStringLiteral("-P"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("--disable-eprt"),
                               QStringLiteral("--ftp-method"), QStringLiteral("singlecwd"),
                               QStringLiteral("-o"), QStringLiteral("/dev/null"),
                               QStringLiteral("-w"), QStringLiteral("%{time_total}"),
                               QStringLiteral("-T"), queuePath, curlUrl};

    auto runOurs = [&]() -> double {
        QElapsedTimer t;
        t.start();
        ftp.Connect();
        ftp.ChangeDir(QStringLiteral("dxp/dovaze/input"));
        ftp.Put(queuePath, QStringLiteral("xx9abc_100.txt"));
        ftp.Disconnect();
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> curlOwn;
    auto runCurl = [&]() -> double {
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start(QStringLiteral("/usr/bin/curl"), curlArgs);
        if (!curl.waitForFinished(30000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return -1;
        }
        const double wall = t.nsecsElapsed() / 1e6;
        curlOwn.push_back(QString::fromLatin1(curl.readAllStandardOutput()).toDouble() * 1000);
        return wall;
    };

    std::vector<double> ours, curl;
    try {
        // One warm-up of each, not counted.
        runOurs();
        if (runCurl() < 0) return 1;
        curlOwn.clear();
        for (int i = 0; i < rounds; ++i) {
            if (i % 2 == 0) {
                ours.push_back(runOurs());
                curl.push_back(runCurl());
            } else {
                curl.push_back(runCurl());
                ours.push_back(runOurs());
            }
            if (curl.back() < 0) return 1;
        }
    } catch (const vakto::FtpError& e) {
        std::fprintf(stderr, "upload failed: %s\n", e.what());
        return 1;
    }

    QFile a(root + QStringLiteral("/dxp/dovaze/input/xx9abc_100.txt"));
    QFile b(root + QStringLiteral("/dxp/dovaze/input/curl_100.txt"));
    const bool sameBytes = a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
                           a.readAll() == queue && b.readAll() == queue;

    server.terminate();
    server.waitForFinished(3000);

    const double mo = Median(ours), mc = Median(curl), mcOwn = Median(curlOwn);
    std::printf("FTP upload of a 100-record queue (%lld bytes), %d rounds, local pyftpdlib server\n",
                static_cast<long long>(queue.size()), rounds);
    std::printf("  one cycle: connect + log-in, TYPE I, SYST, CWD, PORT, STOR, close\n");
    std::printf("  ours (FtpClient)               median %8.2f ms   min %8.2f ms\n", mo,
                *std::min_element(ours.begin(), ours.end()));
    std::printf("  curl -P (active), whole process median %8.2f ms   min %8.2f ms\n", mc,
                *std::min_element(curl.begin(), curl.end()));
    std::printf("  curl's own time_total           median %8.2f ms\n", mcOwn);
    std::printf("  ratio ours/curl (process)       %.3f   (goal <= 1.0)\n", mo / mc);
    std::printf("  ratio ours/curl (time_total)    %.3f\n", mo / mcOwn);
    std::printf("  stored files equal the queue: %s\n", sameBytes ? "yes" : "NO");
    return sameBytes ? 0 : 1;
}
