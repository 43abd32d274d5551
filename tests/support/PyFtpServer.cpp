#include "PyFtpServer.h"

#include "common/AnsiText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace {
QString LogPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("commands.log")); }
QString PortPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("port")); }
}  // namespace

PyFtpServer::PyFtpServer() = default;

PyFtpServer::~PyFtpServer() { Stop(); }

QString PyFtpServer::ScriptPath() {
    return QDir::cleanPath(QStringLiteral(VAKTO_TEST_SUPPORT_DIR) +
                           QStringLiteral("/../../scripts/page_server.py"));
}

bool PyFtpServer::Start(const QString& rootDir, const QString& user, const QString& password) {
    Stop();
    if (!work_.isValid()) return false;
    QFile::remove(PortPath(work_));
    QFile::remove(LogPath(work_));
    root_ = QDir(rootDir).absolutePath();
    stderr_.clear();

    process_ = std::make_unique<QProcess>();
    // The password goes through the environment, not the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGE_SERVER_PASSWORD"), password);
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(QStringLiteral(VAKTO_TEST_PYTHON),
                    {ScriptPath(), QStringLiteral("--root"), root_, QStringLiteral("--user"), user,
                     QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--port-file"), PortPath(work_),
                     QStringLiteral("--command-log"), LogPath(work_),
                     QStringLiteral("--auth-failed-delay"), QStringLiteral("0")});
    if (!process_->waitForStarted(5000)) {
        stderr_ = process_->errorString();
        process_.reset();
        return false;
    }
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QFile f(PortPath(work_));
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int port = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
            if (ok && port > 0) {
                port_ = port;
                return true;
            }
        }
        if (process_->state() == QProcess::NotRunning) break;
        process_->waitForFinished(20);
    }
    ErrorOutput();
    Stop();
    return false;
}

QString PyFtpServer::InputDir() const { return root_ + QStringLiteral("/dxp/dovaze/input"); }

QStringList PyFtpServer::Commands() const {
    QFile f(LogPath(work_));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return vakto::SplitLines(f.readAll());
}

QString PyFtpServer::ErrorOutput() {
    if (process_) stderr_ += QString::fromLocal8Bit(process_->readAllStandardError());
    return stderr_;
}

void PyFtpServer::Stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    stderr_ += QString::fromLocal8Bit(process_->readAllStandardError());
    process_.reset();
    port_ = 0;
}
