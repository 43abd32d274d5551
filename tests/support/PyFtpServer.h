#pragma once

#include <functional>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Test fixture: the local stand-in page server (scripts/page_server.py on pyftpdlib) in a child
// process on 127.0.0.1 and a free port. It keeps a log of every command line it received (the
// PASS argument hidden), which Commands() returns. Its variants (tests/support/
// test_page_server.py) serve FTP over TLS with a throw-away self-signed certificate the fixture
// makes with openssl, or refuse PORT.
struct PyFtpServerOptions {
    bool tls = false;         // explicit TLS, required on the control and data connections
    bool refusePort = false;  // every PORT gets "500 Illegal PORT command."
    bool tlsDataOptional = false;  // with TLS: PROT C and clear data connections are taken
    bool refuseProtC = false;      // with TLS: PROT C gets "521 Data connections must be encrypted."
    // With TLS: the one key exchange group the server takes (an OpenSSL curve name); the
    // command log then holds "TLS ClientHello" for every ClientHello the server read.
    QString tlsGroup = {};
    // With TLS: TLS 1.2 at most, with only these OpenSSL cipher suites (colon-separated).
    QString tls12Ciphers = {};
};

class PyFtpServer {
public:
    using Options = PyFtpServerOptions;

    PyFtpServer();
    ~PyFtpServer();
    PyFtpServer(const PyFtpServer&) = delete;
    PyFtpServer& operator=(const PyFtpServer&) = delete;

    // Starts the server with rootDir as the account's home (dxp/dovaze/input is created in it)
    // and waits, at most about ten seconds, until it listens. False when it did not start.
    bool Start(const QString& rootDir, const QString& user, const QString& password,
               Options options = {});
    // With TLS: the server certificate's SHA-256 fingerprint as hex with colons, and its file.
    QString Fingerprint() const { return fingerprint_; }
    QString CertificatePath() const;
    int Port() const { return port_; }
    // rootDir + "/dxp/dovaze/input"
    QString InputDir() const;
    // The command lines received so far, oldest first, decoded from Windows-1252.
    QStringList Commands() const;
    // What the server wrote on its standard error (for failure messages).
    QString ErrorOutput();
    void Stop();

    // The script's path; tests and benchmarks can run it themselves.
    static QString ScriptPath();

private:
    // Waits, at most ten seconds and while running() holds, until the server has written the port
    // it listens on; true with Port() set.
    bool WaitForPortFile(const std::function<bool()>& running);
    std::unique_ptr<QProcess> process_;
    int linuxId_ = -1;  // under Wine: the server the Linux-side helper started
    QTemporaryDir work_;
    QString root_;
    int port_ = 0;
    QString stderr_;
    QString fingerprint_;
};

// Makes a self-signed certificate for CN=localhost (and 127.0.0.1) with its key in the folder
// (cert.pem, key.pem) with openssl; returns its SHA-256 fingerprint as hex with colons, or an
// empty text when openssl failed.
QString MakeSelfSignedCertificate(const QString& folder);
