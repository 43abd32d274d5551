#pragma once

#include "link/FtpReplies.h"

#include <QByteArray>
#include <QString>

#include <atomic>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

// A small blocking FTP client (RFC 959) for the page server: transfer type I, never QUIT.
// Every call blocks the calling thread (the link's own thread, never the window's) with bounded
// waits and processes no events of its own; each wait runs in short slices that check
// networkwait's stop request and the client's cancel flag, so a close of the program or a cancel
// ends any wait within one slice. Every failure throws FtpError; the callers never look at its
// text or at reply codes. No failure text or log line ever holds the password or a reply's text.
//
// Data connections are active (the client listens, PORT) unless passive ones are chosen
// (EPSV, or PASV when the server refuses EPSV with a 5xx reply). When an active store fails
// because the server refuses PORT (5xx), cannot open the data connection (425) or opens none
// within the wait, the client uses passive data connections from then on.
//
// With TLS on, the control connection is secured with AUTH TLS right after the greeting, before
// USER, and PBSZ 0 and PROT P follow the log-in; every data connection runs over TLS too, the
// client being the TLS client also on the connection it accepted, and it resumes the control
// connection's TLS session (servers may demand that). With TLS data off, PROT C comes first and
// the data connections go in clear when the server takes it (PROT P when it refuses).
//
// TLS is 1.2 or later with AEAD cipher suites only. The first key share offered is the group the
// control connection agreed on (data connections), or the one the same server chose at the last
// log-in, P-256 at first. A log-in resumes the TLS session of the last one to the same host and
// port whose certificate was verified, or pinned, under the same trust setting. The server's certificate is checked
// against the system's certificate store and the host name, or, when a fingerprint is set, must
// be exactly the certificate with that SHA-256 fingerprint. A failed AUTH or check fails the
// log-in before USER: there is never a fall back to clear text.
//
// Safeguards: a command argument (user name, password, path, remote name) holding CR or LF is
// refused before anything is sent; an active data connection is accepted only from the control
// connection's peer address (any other connector is closed at once and the wait goes on); a
// passive data connection goes to the control connection's peer address, never to an address
// a PASV reply names; the control connection uses IPv4, which PORT needs.
namespace vakto {

// What kind of failure ended an operation: what the trace says in words, for the operator's
// hints. Never a reply's text.
enum class FtpFailureKind {
    Other,                // a local reason (an argument the wire cannot carry, a file, a socket)
    Refused,              // a reply code outside the accepted ones
    NoAnswer,             // a wait for the server ran out: the connection, a reply, progress
    ConnectionRefused,    // the server's host refused the connection (nothing listens there)
    HostUnknown,          // the host name is not known
    LookupNoAnswer,       // no host name lookup result within the connect time-out
    Closed,               // the server closed a connection, or it broke
    NoDataConnection,     // no data connection for a store within its wait
    TlsFailed,            // the TLS handshake failed or the certificate was not accepted
    CertificateMismatch,  // the certificate does not have the set fingerprint
    NoTlsSupport,         // this system has no TLS
    BadReply,             // a reply that cannot be read (malformed, too long)
    StillOpen,            // a connect while the last control connection is still open
    Cancelled,            // cancelled, or the program is closing
};

class FtpError : public std::runtime_error {
public:
    explicit FtpError(const std::string& what, FtpFailureKind kind = FtpFailureKind::Other,
                      std::string step = {}, int replyCode = 0, int waitedMs = 0)
        : std::runtime_error(what), kind_(kind), step_(std::move(step)), replyCode_(replyCode),
          waitedMs_(waitedMs) {}
    FtpFailureKind Kind() const { return kind_; }
    // The command or phase that failed ("connect", "greeting", "AUTH", "TLS handshake", "PASS",
    // "STOR", "data connection", ...); empty where none ran yet.
    const std::string& Step() const { return step_; }
    // The reply code the step got, 0 for none.
    int ReplyCode() const { return replyCode_; }
    // For NoAnswer, LookupNoAnswer and NoDataConnection: how long the wait was.
    int WaitedMs() const { return waitedMs_; }

private:
    FtpFailureKind kind_;
    std::string step_;
    int replyCode_;
    int waitedMs_;
};

// The server refused the password (530 to PASS).
class FtpLogInRefused : public FtpError {
public:
    explicit FtpLogInRefused(const std::string& what)
        : FtpError(what, FtpFailureKind::Refused, "PASS", 530) {}
};

struct FtpTimeouts {
    // The host name lookup and the TCP connection together; also a passive data connection.
    int connectMs = 8000;
    // A whole reply must come within this time from its command (however its bytes trickle);
    // a TLS handshake must finish within it; a data transfer that makes no progress for this
    // long fails.
    int readMs = 10000;
    // How long an active store waits for the server to open its data connection after STOR
    // was answered; the end of the wait fails the store. The read time-out's 10000 ms, since
    // the wait is for the server just as a reply is.
    int dataAcceptMs = 10000;
};

// Built in: the host is the build's default FTP host, the port 21, the user the build's fixed
// account name; the settings may replace host and port and choose passive mode and TLS, the
// password is set before a connect.
class FtpClient {
public:
    explicit FtpClient(FtpTimeouts timeouts = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void SetHost(const QString& host);
    void SetPort(int port);
    void SetUser(const QString& user);
    void SetPassword(const QString& password);
    // Passive data connections from the start.
    void SetPassive(bool on);
    // Explicit TLS (AUTH TLS) on the control and every data connection.
    void SetTls(bool on);
    // With TLS: whether the data connections are protected too (on by default). Off asks for
    // clear data connections (PROT C) while the control connection stays under TLS; a server
    // that refuses PROT C gets PROT P.
    void SetTlsData(bool on);
    // The data connections of the open log-in run over TLS.
    bool DataTlsInUse() const;
    // The open control connection resumed the TLS session of an earlier log-in to the same
    // server (no certificate came again).
    bool TlsResumed() const;
    // The SHA-256 fingerprint (hex, colons allowed) of the one certificate the server may show;
    // empty: the system's certificate store and the host name decide. A text that is no such
    // fingerprint matches no certificate.
    void SetTlsFingerprint(const QString& fingerprint);
    QString Host() const;
    int Port() const;
    // Data connections are passive: chosen, or fallen back to after a failed active store.
    bool PassiveInUse() const;

    // Host name lookup and TCP connection within the connect time-out, greeting 220,
    // [AUTH TLS 234, TLS handshake,] USER (230, or 331 then PASS 230;
    // 530 to PASS throws FtpLogInRefused), [PBSZ 0 200, [PROT C,] PROT P 200 or PROT C 200,]
    // TYPE I (200), SYST (200, 215 or 500). Fails at once while a control connection is still
    // open, leaving it untouched; when a later step fails, the control connection is closed.
    // Multi-line replies are read to their end.
    // Every other operation that fails leaves the control connection open unless it broke.
    void Connect();
    // CWD path: 200 or 250.
    void ChangeDir(const QString& path);
    // Opens the local file for reading (not locked; missing: FtpError before anything is sent).
    // Active: PORT on a free port of the control connection's local address (200), STOR (125
    // or 150), the data connection the server opens. Passive: EPSV (229; on a 5xx reply PASV,
    // 227), the data connection to the named port, STOR (125 or 150). Then the file goes in
    // blocks of 64 KiB, and 226, 250 or 225 confirms it. STOR replaces a remote file.
    void Put(const QString& localFile, const QString& remoteName);
    // The same store from bytes in memory: what goes up is exactly these bytes.
    void Put(const QByteArray& bytes, const QString& remoteName);
    // NOOP: 200.
    void Noop();
    // While *flag is true, every wait of an operation ends at once as a failure (within one slice
    // of a wait already running). The flag belongs to the caller; nullptr: no cancel.
    void SetCancelFlag(const std::atomic<bool>* flag);
    // Closes the control connection without a command; harmless when already closed.
    void Disconnect();
    // A control connection is open.
    bool IsOpen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace vakto
