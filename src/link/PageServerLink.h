#pragma once

#include "common/Clock.h"
#include "common/StationState.h"
#include "records/Journal.h"
#include "link/Transport.h"

#include <QDateTime>
#include <QObject>

#include <memory>

namespace vakto {

inline const QString RemoteInputDir = QStringLiteral("dxp/dovaze/input");
inline constexpr int FirstKeepAliveMs = 580000;
inline constexpr int SecondKeepAliveMs = 320100;

// Remote name of an upload: UploadBase + "_" + MsgCount with at least three digits + ".txt".
QString RemoteFileName(const QString& uploadBase, int msgCount);

// How the connection shows itself: the button's three looks.
enum class LinkState { Disconnected, LoggingIn, Connected };

// The keep-alive of a quiet connection.
enum class KeepAliveStage { NotStarted = 0, First = 1, Second = 2 };  // no log-in yet; NOOP next tick; close next tick

// The pause before the link logs in again by itself after the failure of log-in n + 1 since the
// last success (n = 0 for the first): 30 s, 1, 2, 4 and 8 minutes, then every 10 minutes.
qint64 RetryPauseMs(int n);

// What the connection's hint tells: the state, since when, why it is down, and when the next
// log-in by itself comes.
struct LinkStatus {
    enum class Down {
        NotYet,        // no log-in in this run yet
        Failed,        // a network failure: failure says which
        GivenUp,       // the operator gave a log-in up
        Disconnected,  // the operator disconnected
        ClosedQuiet,   // the keep-alive closed a quiet connection
        Blocked,       // a setting keeps the link from the page server in this run
        JournalFailed, // the journal files could not be written after a log-in or a store
    };
    LinkState state = LinkState::Disconnected;
    Down down = Down::NotYet;
    LinkFailure failure;       // with Down::Failed
    QDateTime since;           // logged in, or gone down, at this time (UTC)
    QDateTime nextAttempt;     // the next log-in by itself; invalid: none planned
    bool passwordRefused = false;  // the server refused the password in use
    // Down after a failure that Auto connect, were it on, would follow by logging in again.
    bool autoConnectWouldRetry = false;
};

// The one connection to the page server: log-in, upload of the queue, keep-alive, and the silent
// turn to the disconnected state on every network failure. It runs on the station's thread and
// never waits for the network: each step is one operation of the transport, which runs in the
// background, and the next step follows its outcome.
//
// The steps follow one another as one blocking call would have run them: a log-in (log in, mark
// the queued records delayed, restart the keep-alive period, change to the input folder, upload
// the queue), an upload (store the queue; on failure close, mark, and log in once more, which
// stores again), a keep-alive tick. Such a run of steps is a sequence; one runs at a time.
//
// A record posted while a sequence runs counts as posted right after it ended, as when the window
// waited for it: it is written at once with the flag 0 (provisional), a store of the sequence
// leaves it out, and when the sequence ends it gets the flag 1 if the program is then logged in,
// and goes up with the next store. The queue file is changed only after the server confirmed a
// store, and then loses exactly the records that store carried.
//
// Journal failures (the marking, the removal of uploaded records) are reported through
// JournalFailure; after a successful log-in such a failure closes the connection again and
// nothing is uploaded, and a failed store whose records cannot be marked starts no reconnect.
//
// After a network failure the link logs in again by itself while auto-connect is on, records
// wait and it is down, with growing pauses (RetryPauseMs); each such attempt is an ordinary
// log-in. A success starts the pauses again. None follows a refused password, a log-in the
// operator gave up, a disconnect or a journal failure, until the next log-in fails for another
// reason.
class PageServerLink : public QObject {
    Q_OBJECT

public:
    // On the program's clock.
    PageServerLink(StationState& state, const Journal& journal, Transport& transport, QObject* parent = nullptr);
    // The hints' times, the keep-alive's periods and the retries' pauses on the given clock. Its
    // timers are named "KeepAliveTimer" and "RetryTimer".
    PageServerLink(StationState& state, const Journal& journal, Transport& transport, Clock& clock,
                   QObject* parent = nullptr);
    ~PageServerLink() override;

    // The connection button (disconnected) or the auto-connect of a post: a log-in, unless a
    // sequence runs or the program is logged in. While a server setting blocks the connection,
    // nothing goes on the wire and it counts as a failed log-in.
    void Connect();
    // The connection button during a log-in: the log-in ends as a failed one.
    void CancelLogIn();
    // The operator answered Yes to "Are you sure you want to disconnect?": close without a
    // command, not connected. What runs is ended; no reconnect follows. The keep-alive timer runs on.
    void Disconnect();

    // Whether a record posted now carries the flag of a live post: not while a sequence runs
    // (its flag is settled when the sequence ends), else when logged in.
    bool PostsLive() const;
    // A record was posted (after MsgCount was counted up): provisional when a sequence ran, else
    // it goes up at once when logged in.
    void RecordPosted(bool provisional);
    // The operator deleted the queue or the history.
    void QueueDeleted();
    void HistoryDeleted();
    // Auto-connect was turned on or off.
    void AutoConnectChanged();
    // The operator gave a new password after a refused one.
    void PasswordChanged();

    // A sequence runs.
    bool Busy() const { return op_ != Op::None; }
    LinkState State() const;
    // Logged in to the page server.
    bool Connected() const { return connected_; }
    KeepAliveStage CurrentKeepAliveStage() const { return keepAliveStage_; }
    LinkStatus Status() const;
    // When the server last confirmed a store in this run; invalid: none yet.
    QDateTime LastUpload() const { return lastUpload_; }
    // The keep-alive tick: the keep-alive timer runs it at the end of each period (a tick that
    // comes while a sequence runs waits for its end).
    void Tick();
    // The program closes: what runs is ended, nothing more starts, nothing reconnects.
    void Shutdown();

signals:
    void StateChanged(vakto::LinkState state);
    // Something Status tells may have changed.
    void StatusChanged();
    // The queue file may have come or gone (after a confirmed store).
    void OutgoingChanged();
    // The server refused the password (the connection is already down).
    void LogInRefused();
    // The records posted during the sequence that just ended got their flag: 1 when connected.
    void ProvisionalSettled(bool connected);
    // The queued records were marked delayed: the history's last historyLines lines are theirs.
    void QueueMarkedDelayed(qsizetype historyLines);
    // A journal file could not be read or written: the text for the error box.
    void JournalFailure(const QString& message);

protected:
    // After a confirmed store: removes what went up from the queue. Throws VaktoError.
    virtual void RemoveUploaded(const QByteArray& uploaded);

private:
    enum class Op { None, Open, Store, KeepAlive };

    void StartOpen();
    // The link went down: why, and whether a log-in by itself may follow.
    void WentDown(LinkStatus::Down why, const LinkFailure& failure = {});
    // Plans the next log-in by itself when one is due, or drops a planned one that no longer is.
    void PlanRetry();
    bool RetryDue() const;
    void Retry();
    void StartStore();
    void OnFinished(Transport::Outcome outcome);
    // The transport's last failure, at this step of the link.
    LinkFailure FailureOf(LinkFailure::Step step) const;
    void OpenFinished(Transport::Outcome outcome);
    void StoreFinished(Transport::Outcome outcome, bool abandoned);
    void EndSequence();
    void RestartKeepAlive();
    void Drop();
    // Marks the queued records delayed; false (and the failure reported) when the files cannot be
    // written.
    bool Mark();
    void Notify();

    StationState& state_;
    const Journal& journal_;
    Transport& transport_;
    Clock& clock_;
    std::unique_ptr<ClockTimer> keepAliveTimer_;
    std::unique_ptr<ClockTimer> retryTimer_;
    bool connected_ = false;  // logged in to the page server
    KeepAliveStage keepAliveStage_ = KeepAliveStage::NotStarted;
    int attempts_ = 0;           // log-ins started (not the reconnect of a store) since the last success
    bool retryWanted_ = false;   // the last failure lets the link log in again by itself
    bool givingUp_ = false;      // the operator gave the running log-in up
    LinkStatus::Down down_ = LinkStatus::Down::NotYet;
    LinkFailure failure_;
    QDateTime since_;
    QDateTime nextAttempt_;
    QDateTime lastUpload_;
    bool passwordRefused_ = false;
    Op op_ = Op::None;
    bool mayReconnect_ = true;   // the running sequence may log in once more after a failed store
    bool abandoned_ = false;     // the operator disconnected while the operation ran
    bool stopping_ = false;
    bool tickPending_ = false;   // a tick came while a sequence ran
    QByteArray storing_;         // what the running store carries
    bool storedQueueDeleted_ = false;  // the queue was deleted while the running store carried it
    qsizetype provisionalQueue_ = 0;    // the last lines of the queue posted during the sequence
    qsizetype provisionalHistory_ = 0;  // the same in the history
    int settledCount_ = 0;       // MsgCount of the last record before the provisional ones
    LinkState shown_ = LinkState::Disconnected;
};

}  // namespace vakto
