// A small driver for checks by hand against real FTP servers: one log-in, CWD to the input
// directory and a store of each given file with the program's FTP client, timed. A failed store
// is followed, as in the program, by one fresh log-in, CWD and the same store again (which is
// where a refused PORT turns into passive mode).
//
//   bench_ftp_send --host H --port P [--user U] [--passive] [--tls] [--fingerprint HEX]
//                  [--repeat N] FILE...
//
// The password comes from the environment variable VAKTO_PASSWORD. Each FILE is stored under its
// own file name in dxp/dovaze/input. QT_LOGGING_RULES="vakto.link.debug=true" shows the
// trace of a failure. Exit status 0 when every store was confirmed.
#include "link/FtpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    vakto::FtpClient ftp;
    ftp.SetUser(QStringLiteral("vakto"));
    ftp.SetPassword(qEnvironmentVariable("VAKTO_PASSWORD"));
    int repeat = 1;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--host")) ftp.SetHost(next());
        else if (a == QLatin1String("--port")) ftp.SetPort(next().toInt());
        else if (a == QLatin1String("--user")) ftp.SetUser(next());
        else if (a == QLatin1String("--passive")) ftp.SetPassive(true);
        else if (a == QLatin1String("--tls")) ftp.SetTls(true);
        else if (a == QLatin1String("--fingerprint")) ftp.SetTlsFingerprint(next());
        else if (a == QLatin1String("--repeat")) repeat = std::max(1, next().toInt());
        else files << a;
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: bench_ftp_send --host H --port P [--user U] [--passive] [--tls] "
                             "[--fingerprint HEX] [--repeat N] FILE...\n");
        return 2;
    }
    try {
        QElapsedTimer t;
        t.start();
        ftp.Connect();
        ftp.ChangeDir(QStringLiteral("dxp/dovaze/input"));
        std::printf("log-in and CWD: %.1f ms\n", t.nsecsElapsed() / 1e6);
        for (int r = 0; r < repeat; ++r) {
            for (const QString& file : files) {
                t.restart();
                try {
                    ftp.Put(file, QFileInfo(file).fileName());
                } catch (const vakto::FtpError& e) {
                    std::printf("store failed (%s); one reconnect\n", e.what());
                    ftp.Disconnect();
                    ftp.Connect();
                    ftp.ChangeDir(QStringLiteral("dxp/dovaze/input"));
                    ftp.Put(file, QFileInfo(file).fileName());
                }
                std::printf("stored %s (%lld bytes, %s): %.1f ms\n",
                            qPrintable(QFileInfo(file).fileName()),
                            static_cast<long long>(QFileInfo(file).size()),
                            ftp.PassiveInUse() ? "passive" : "active", t.nsecsElapsed() / 1e6);
            }
        }
        ftp.Disconnect();
    } catch (const vakto::FtpError& e) {
        std::printf("FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
