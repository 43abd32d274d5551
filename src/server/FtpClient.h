#pragma once

#include <QString>

#include <memory>
#include <stdexcept>

class QTcpSocket;

// A small blocking FTP client (RFC 959) for the page server: active data connections only,
// transfer type I, never QUIT. Every call blocks the calling (user-interface) thread with
// bounded waits and processes no events. Every failure throws FtpError; the callers never look
// at its text or at reply codes. No failure text ever holds the password or a reply's text.
//
// Beyond the bare protocol it keeps three safeguards: a command argument (user name, password,
// path, remote name) holding CR or LF is refused before anything is sent; a store accepts its
// data connection only from the control connection's peer address (any other connector is
// closed at once and the wait goes on); the control connection uses IPv4, which PORT needs.
namespace vakto {

class FtpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server refused the password (530 to PASS).
class FtpLogInRefused : public FtpError {
public:
    using FtpError::FtpError;
};

struct FtpTimeouts {
    int connectMs = 8000;  // TCP connection (a host name lookup is not bounded by it)
    // Each wait for the server: a reply that brings nothing for this long fails, and so does a
    // block of file data the data connection does not take within it.
    int readMs = 10000;
    // How long a store waits for the server to open its data connection after STOR was
    // answered; the end of the wait fails the store. The read time-out's 10000 ms, since the
    // wait is for the server just as a reply is.
    int dataAcceptMs = 10000;
};

// Built in: the host is the build's default FTP host, the port 21, the user the build's fixed
// account name; the settings may replace host and port, the password is set before a connect.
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

    // TCP connection, greeting 220, USER (230, or 331 then PASS 230; 530 to PASS throws
    // FtpLogInRefused), TYPE I (200),
    // SYST (200, 215 or 500). Fails at once while a control connection is still open, leaving
    // it untouched; when a later step fails, the control connection is closed. Multi-line
    // replies are read to their end; a reply line over 16384 bytes fails.
    // Every other operation that fails leaves the control connection open unless it broke.
    void Connect();
    // CWD path: 200 or 250.
    void ChangeDir(const QString& path);
    // Opens the local file for reading (not locked; missing: FtpError before anything is sent),
    // PORT on a free port of the control connection's local address (200), STOR (125 or 150),
    // the file sent in 4096-byte blocks over the data connection the server opens, then 226,
    // 250 or 225. STOR replaces a remote file of the same name.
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
