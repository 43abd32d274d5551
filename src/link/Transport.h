#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// How the page-server link reaches the page server: one operation at a time, run in the
// background; the caller's thread never waits for the network. Each operation reports its
// outcome once, through Finished, on the caller's thread. The FTP link is the one transport
// today; another (say a web upload) would be one more class.
namespace vakto {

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

signals:
    void Finished(vakto::Transport::Outcome outcome);
};

}  // namespace vakto
