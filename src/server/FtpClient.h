#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

class QTcpSocket;

// A small blocking FTP client (RFC 959) for the page server: active data connections only,
// transfer type I, never QUIT. Every failure throws FtpError; the callers never look at its
// text or at reply codes.
namespace vakto {

class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FtpTimeouts {
    int connectMs = 8000;   // TCP connection
    int readMs = 10000;     // each wait for the server
    int dataAcceptMs = 10000;  // how long a store waits for the server's data connection
};

class FtpClient {
public:
    explicit FtpClient(FtpTimeouts timeouts = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void setHost(const QString& host);
    void setPort(int port);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    QString host() const;
    int port() const;

    // TCP connection, greeting 220, USER (230, or 331 then PASS 230), TYPE I (200),
    // SYST (200, 215 or 500). Fails at once while a control connection is still open; when a
    // later step fails, the control connection is closed.
    void Connect();
    // CWD path: 200 or 250.
    void ChangeDir(const QString& path);
    // PORT on a free port of the control connection's local address (200), STOR (125 or 150),
    // the file sent over the data connection the server opens, then 226, 250 or 225.
    void Put(const QString& localFile, const QString& remoteName);
    // NOOP: 200.
    void Noop();
    // Closes the control connection without a command; harmless when already closed.
    void Disconnect();
    // A control connection is open.
    bool IsOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vakto
