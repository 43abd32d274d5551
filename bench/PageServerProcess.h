#pragma once

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Starts the local stand-in page server (scripts/page_server.py) on a free loopback port for a
// benchmark; the password goes through the environment, not the process list. True with port set
// once the server wrote its port, false when it did not start within ten seconds.
inline bool StartPageServer(QProcess& server, const QString& root, const QString& portFile,
                            const char* user, const char* password, int& port) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGE_SERVER_PASSWORD"), QString::fromLatin1(password));
    server.setProcessEnvironment(env);
    server.start(QStringLiteral(VAKTO_TEST_PYTHON),
                 {QStringLiteral(VAKTO_SOURCE_DIR) + QStringLiteral("/scripts/page_server.py"),
                  QStringLiteral("--root"), root, QStringLiteral("--user"), QString::fromLatin1(user),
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
