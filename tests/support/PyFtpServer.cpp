#include "PyFtpServer.h"

#include "common/AnsiText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QProcessEnvironment>
#include <QSslCertificate>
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

QString MakeSelfSignedCertificate(const QString& folder) {
    const QString cert = folder + QStringLiteral("/cert.pem");
    const QString key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")});
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return {};
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
    if (certs.isEmpty()) return {};
    const QByteArray digest = certs.first().digest(QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':')).toUpper();
}

QString PyFtpServer::CertificatePath() const { return work_.filePath(QStringLiteral("cert.pem")); }

bool PyFtpServer::Start(const QString& rootDir, const QString& user, const QString& password,
                        Options options) {
    Stop();
    if (!work_.isValid()) return false;
    QStringList extra;
    fingerprint_.clear();
    if (options.tls) {
        fingerprint_ = MakeSelfSignedCertificate(work_.path());
        if (fingerprint_.isEmpty()) {
            stderr_ = QStringLiteral("openssl could not make a certificate");
            return false;
        }
        extra << QStringLiteral("--tls-cert") << work_.filePath(QStringLiteral("cert.pem"))
              << QStringLiteral("--tls-key") << work_.filePath(QStringLiteral("key.pem"));
    }
    if (options.refusePort) extra << QStringLiteral("--refuse-port");
    const QString script =
        extra.isEmpty() ? ScriptPath()
                        : QDir::cleanPath(QStringLiteral(VAKTO_TEST_SUPPORT_DIR) +
                                          QStringLiteral("/test_page_server.py"));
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
                    QStringList{script, QStringLiteral("--root"), root_, QStringLiteral("--user"), user,
                     QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--port-file"), PortPath(work_),
                     QStringLiteral("--command-log"), LogPath(work_),
                     QStringLiteral("--auth-failed-delay"), QStringLiteral("0")} +
                        extra);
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
