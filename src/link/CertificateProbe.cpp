#include "link/CertificateProbe.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace vakto {

CertificateProbe::CertificateProbe(QObject* parent) : QObject(parent) {}

CertificateProbe::~CertificateProbe() = default;

bool CertificateProbe::Running() const { return socket_ != nullptr; }

QString CertificateProbe::FormatFingerprint(const QByteArray& sha256) {
    QStringList bytes;
    for (char b : sha256) bytes << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return bytes.join(QLatin1Char(':'));
}

void CertificateProbe::Fetch(const QString& host, int port, int timeoutMs) {
    Finish(QString(), QString());  // a fetch that ran ends without a word
    if (!QSslSocket::supportsSsl()) {
        emit Fetched(QString(), QStringLiteral("No TLS on this computer: the certificate cannot be fetched"));
        return;
    }
    host_ = host;
    reply_.clear();
    askedForTls_ = false;
    socket_ = std::make_unique<QSslSocket>();
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    connect(timer_.get(), &QTimer::timeout, this, [this, timeoutMs] {
        Finish(QString(), QStringLiteral("No certificate from %1 within %2 s").arg(host_).arg(timeoutMs / 1000));
    });
    // Only the certificate is wanted: it is looked at by the operator, not checked here.
    socket_->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket_.get(), &QSslSocket::readyRead, this, &CertificateProbe::OnReadyRead);
    connect(socket_.get(), &QSslSocket::encrypted, this, [this] {
        const QSslCertificate certificate = socket_->peerCertificate();
        if (certificate.isNull()) return Finish(QString(), QStringLiteral("%1 showed no certificate").arg(host_));
        Finish(FormatFingerprint(certificate.digest(QCryptographicHash::Sha256)), QString());
    });
    connect(socket_.get(), &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::HostNotFoundError)
            return Finish(QString(), QStringLiteral("The host name %1 is not known").arg(host_));
        if (error == QAbstractSocket::ConnectionRefusedError)
            return Finish(QString(), QStringLiteral("%1 refused the connection: no page server answers there").arg(host_));
        if (socket_ && !socket_->isEncrypted())
            Finish(QString(), QStringLiteral("TLS with %1 failed: the handshake broke off").arg(host_));
    });
    connect(socket_.get(), QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError>&) {
                // The errors are the operator's to judge from the fingerprint; nothing is sent.
                if (socket_) socket_->ignoreSslErrors();
            });
    timer_->start(timeoutMs);
    socket_->connectToHost(host, static_cast<quint16>(port));
}

void CertificateProbe::OnReadyRead() {
    if (!socket_ || socket_->isEncrypted()) return;
    reply_ += socket_->readAll();
    if (reply_.size() > 65536) return Finish(QString(), QStringLiteral("The page server sent a reply that cannot be read"));
    // Whole reply lines only; a multi-line reply ends with "NNN " at the start of a line.
    while (true) {
        const qsizetype end = reply_.indexOf('\n');
        if (end < 0) return;
        const QByteArray line = reply_.left(end).trimmed();
        reply_.remove(0, end + 1);
        if (line.size() < 4 || line.at(3) != ' ') continue;
        const int code = line.left(3).toInt();
        if (!askedForTls_) {
            if (code != 220) return Finish(QString(), QStringLiteral("The page server did not greet (reply %1)").arg(code));
            askedForTls_ = true;
            socket_->write("AUTH TLS\r\n");
            continue;
        }
        if (code != 234)
            return Finish(QString(), QStringLiteral("The page server refused TLS (reply %1): it must offer explicit TLS "
                                                    "(AUTH TLS)")
                                         .arg(code));
        socket_->setPeerVerifyName(host_);
        socket_->startClientEncryption();
        return;
    }
}

void CertificateProbe::Finish(const QString& fingerprint, const QString& why) {
    if (!socket_) return;
    // The socket may be the one signalling: it goes once the event loop is back.
    QSslSocket* socket = socket_.release();
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (timer_) {
        timer_->stop();
        timer_.release()->deleteLater();
    }
    if (!fingerprint.isEmpty() || !why.isEmpty()) emit Fetched(fingerprint, why);
}

}  // namespace vakto
