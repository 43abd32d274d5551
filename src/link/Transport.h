#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// How the page-server link reaches the page server: one operation at a time, run in the
// background; the caller's thread never waits for the network. Each operation reports its
// outcome once, through Finished, on the caller's thread. The FTP link is the one transport
// today; another (say a web upload) would be one more class.
namespace vakto {

// Why the last operation failed, in the terms the operator's hints use: the step of the link,
// the kind of failure, the server's reply code and the wait that ran out. Never a reply's text,
// a command's argument or the password.
struct LinkFailure {
    enum class Step {
        LogIn,      // the connection and the log-in
        Folder,     // the change to the folder the uploads go to
        Upload,     // a store
        KeepAlive,  // the keep-alive
    };
    enum class Reason {
        Unknown,              // a local reason, or none the transport tells apart
        PasswordRefused,      // 530 to the password
        Refused,              // a reply code outside the accepted ones
        TlsRefused,           // the server refused TLS (AUTH TLS, PBSZ or PROT)
        NoAnswer,             // a wait for the server ran out
        ConnectionRefused,    // the host refused the connection
        HostUnknown,          // the host name is not known
        LookupNoAnswer,       // no host name lookup result within the wait
        Closed,               // the server closed the connection, or it broke
        NoDataConnection,     // no data connection for the upload within the wait
        TlsFailed,            // the TLS handshake failed or the certificate was not accepted
        CertificateMismatch,  // the certificate does not have the set fingerprint
        NoTlsSupport,         // this computer has no TLS
        BadReply,             // a reply that cannot be read
        StillOpen,            // the last connection was still open
        Cancelled,            // given up, or the program is closing
    };
    Step step = Step::LogIn;
    Reason reason = Reason::Unknown;
    int replyCode = 0;  // 0: none
    int waitedMs = 0;   // for the waits that ran out
    bool operator==(const LinkFailure&) const = default;
};

class Transport : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        Done,             // the operation succeeded
        Failed,           // it failed: a network failure, a refusal, a time-out or a cancel
        LogInRefused,     // Open only: the server refused the password
        FailedAfterOpen,  // Open only: logged in, but the place the uploads go could not be reached
    };
    Q_ENUM(Outcome)

    using QObject::QObject;
    ~Transport() override = default;

    // Connects and logs in with the password, ready for stores. Fails at once while the
    // connection is still open (a failed keep-alive can leave it so); Close clears that.
    virtual void Open(const QString& password) = 0;
    // Stores the bytes under the remote name, replacing a file of that name; Done only once the
    // server confirmed it.
    virtual void Store(const QByteArray& bytes, const QString& remoteName) = 0;
    // Asks the server to keep the quiet connection.
    virtual void KeepAlive() = 0;
    // Closes the connection without a word to the server; harmless when it is closed. Reports
    // nothing. A running operation is cancelled first.
    virtual void Close() = 0;
    // Ends the running operation soon (within a fraction of a second), as a failure.
    virtual void Cancel() = 0;
    // True while an operation runs (from its start until its Finished was emitted).
    virtual bool Running() const = 0;
    // Why the last operation that failed failed; set before its Finished is emitted.
    const LinkFailure& LastFailure() const { return lastFailure_; }

signals:
    void Finished(vakto::Transport::Outcome outcome);

protected:
    void SetLastFailure(const LinkFailure& failure) { lastFailure_ = failure; }

private:
    LinkFailure lastFailure_;
};

}  // namespace vakto

Q_DECLARE_METATYPE(vakto::LinkFailure)
