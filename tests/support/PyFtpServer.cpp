#include "PyFtpServer.h"

#include "common/AnsiText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QTest>

#ifdef Q_OS_WIN
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QTcpSocket>

#include <windows.h>
#endif

namespace {
QString LogPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("commands.log")); }
QString PortPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("port")); }

#ifdef Q_OS_WIN
// Under Wine the servers and openssl run on the Linux side, started by tests/support/
// linux_servers.py (a CTest fixture), since QProcess cannot read a Linux program's output there.
// They are given Linux paths: the one Wine maps a Windows path to.
QString LinuxPath(const QString& path) {
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    static const auto toUnix =
        reinterpret_cast<ToUnix>(QLibrary::resolve(QStringLiteral("kernel32"), "wine_get_unix_file_name"));
    if (toUnix == nullptr) return path;
    const QFileInfo info(path);
    // The folder exists; the file may not yet.
    const std::wstring folder = QDir::toNativeSeparators(info.absolutePath()).toStdWString();
    char* unix = toUnix(folder.c_str());
    if (unix == nullptr) return path;
    const QString result = QString::fromUtf8(unix) + QLatin1Char('/') + info.fileName();
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return result;
}

// One request to the Linux-side helper, whose port is in the file VAKTO_LINUX_SERVERS names.
QJsonObject AskLinux(const QJsonObject& request) {
    QFile portFile(qEnvironmentVariable("VAKTO_LINUX_SERVERS"));
    if (!portFile.open(QIODevice::ReadOnly))
        return {{QStringLiteral("error"), QStringLiteral("no Linux-side helper (VAKTO_LINUX_SERVERS)")}};
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(portFile.readAll().trimmed().toInt()));
    if (!socket.waitForConnected(5000))
        return {{QStringLiteral("error"), QStringLiteral("the Linux-side helper does not answer")}};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    const QDeadlineTimer deadline(60000);
    while (!socket.canReadLine() && !deadline.hasExpired())
        if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    return QJsonDocument::fromJson(socket.readLine()).object();
}
#else
QString LinuxPath(const QString& path) { return path; }
#endif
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
    const QStringList arguments{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), LinuxPath(key), QStringLiteral("-out"), LinuxPath(cert),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1")};
#ifdef Q_OS_WIN
    const QJsonObject done = AskLinux({{QStringLiteral("op"), QStringLiteral("run")},
                                       {QStringLiteral("argv"), QJsonArray::fromStringList(
                                                                    QStringList{QStringLiteral("openssl")} + arguments)}});
    if (done.value(QStringLiteral("code")).toInt(-1) != 0) return {};
#else
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(20000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        return {};
#endif
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(cert);
    if (certs.isEmpty()) return {};
    const QByteArray digest = certs.first().digest(QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':')).toUpper();
}

QString PyFtpServer::CertificatePath() const { return work_.filePath(QStringLiteral("cert.pem")); }

bool PyFtpServer::WaitForPortFile(const std::function<bool()>& running) {
    port_ = 0;
    const auto readPort = [this] {
        QFile f(PortPath(work_));
        if (!f.open(QIODevice::ReadOnly)) return false;
        bool ok = false;
        const int port = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
        if (ok && port > 0) port_ = port;
        return ok && port > 0;
    };
    // The port file is read once more below whether or not the wait ended in time.
    (void)QTest::qWaitFor([&] { return readPort() || !running(); }, 10000);
    return port_ > 0 || readPort();
}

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
        extra << QStringLiteral("--tls-cert") << LinuxPath(work_.filePath(QStringLiteral("cert.pem")))
              << QStringLiteral("--tls-key") << LinuxPath(work_.filePath(QStringLiteral("key.pem")));
    }
    if (options.refusePort) extra << QStringLiteral("--refuse-port");
    if (options.tlsDataOptional) extra << QStringLiteral("--tls-data-optional");
    if (options.refuseProtC) extra << QStringLiteral("--refuse-prot-c");
    if (!options.tlsGroup.isEmpty()) extra << QStringLiteral("--tls-group") << options.tlsGroup;
    if (!options.tls12Ciphers.isEmpty()) extra << QStringLiteral("--tls12-ciphers") << options.tls12Ciphers;
    const QString script =
        extra.isEmpty() ? ScriptPath()
                        : QDir::cleanPath(QStringLiteral(VAKTO_TEST_SUPPORT_DIR) +
                                          QStringLiteral("/test_page_server.py"));
    QFile::remove(PortPath(work_));
    QFile::remove(LogPath(work_));
    root_ = QDir(rootDir).absolutePath();
    stderr_.clear();

    const QStringList arguments = QStringList{script, QStringLiteral("--root"), LinuxPath(root_), QStringLiteral("--user"), user,
                     QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                     QStringLiteral("0"), QStringLiteral("--port-file"), LinuxPath(PortPath(work_)),
                     QStringLiteral("--command-log"), LinuxPath(LogPath(work_)),
                     QStringLiteral("--auth-failed-delay"), QStringLiteral("0")} +
                        extra;
#ifdef Q_OS_WIN
    const QJsonObject started = AskLinux(
        {{QStringLiteral("op"), QStringLiteral("start")},
         {QStringLiteral("argv"), QJsonArray::fromStringList(QStringList{QStringLiteral(VAKTO_TEST_PYTHON)} + arguments)},
         {QStringLiteral("env"), QJsonObject{{QStringLiteral("PAGE_SERVER_PASSWORD"), password}}}});
    if (!started.contains(QStringLiteral("id"))) {
        stderr_ = started.value(QStringLiteral("error")).toString();
        return false;
    }
    linuxId_ = started.value(QStringLiteral("id")).toInt();
    if (WaitForPortFile([] { return true; })) return true;
    Stop();
    return false;
#else
    process_ = std::make_unique<QProcess>();
    // The password goes through the environment, not the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAGE_SERVER_PASSWORD"), password);
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->start(QStringLiteral(VAKTO_TEST_PYTHON), arguments);
    if (!process_->waitForStarted(5000)) {
        stderr_ = process_->errorString();
        process_.reset();
        return false;
    }
    if (WaitForPortFile([this] { return process_->state() != QProcess::NotRunning; })) return true;
    ErrorOutput();
    Stop();
    return false;
#endif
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
#ifdef Q_OS_WIN
    if (linuxId_ >= 0) {
        stderr_ += AskLinux({{QStringLiteral("op"), QStringLiteral("stop")}, {QStringLiteral("id"), linuxId_}})
                       .value(QStringLiteral("stderr"))
                       .toString();
        linuxId_ = -1;
    }
    port_ = 0;
#endif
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
