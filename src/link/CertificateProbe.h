#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QSslSocket;
class QTimer;

namespace vakto {

// Fetches the certificate a page server shows after "AUTH TLS", for the operator to look at and
// pin: its SHA-256 fingerprint. The certificate is not checked here (a self-signed one is what
// is pinned); nothing is logged in and no password is sent. Everything runs on the caller's
// thread through signals and is over within the time given: the window never waits.
class CertificateProbe : public QObject {
    Q_OBJECT

public:
    explicit CertificateProbe(QObject* parent = nullptr);
    ~CertificateProbe() override;

    // One fetch at a time; a new one ends the one that runs.
    void Fetch(const QString& host, int port, int timeoutMs = 10000);
    bool Running() const;

    // "AB:CD:..." upper-case hex bytes joined by colons.
    static QString FormatFingerprint(const QByteArray& sha256);

signals:
    // fingerprint empty: no certificate; why says what happened, in words for the operator.
    void Fetched(const QString& fingerprint, const QString& why);

private:
    void Finish(const QString& fingerprint, const QString& why);
    void OnReadyRead();

    std::unique_ptr<QSslSocket> socket_;
    std::unique_ptr<QTimer> timer_;
    QString host_;
    QByteArray reply_;
    bool askedForTls_ = false;
};

}  // namespace vakto
