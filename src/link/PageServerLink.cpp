#include "link/PageServerLink.h"

#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "link/LinkLog.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vakto {

QString RemoteFileName(const QString& uploadBase, int msgCount) {
    return uploadBase + QLatin1Char('_') + QString::asprintf("%.3d", msgCount) + QStringLiteral(".txt");
}

qint64 RetryPauseMs(int n) {
    constexpr qint64 pausesSeconds[] = {30, 60, 120, 240, 480, 600};
    constexpr int last = static_cast<int>(std::size(pausesSeconds)) - 1;
    return pausesSeconds[std::clamp(n, 0, last)] * 1000;
}

PageServerLink::PageServerLink(StationState& state, const Journal& journal, Transport& transport, QObject* parent)
    : PageServerLink(state, journal, transport, ProgramClock(), parent) {}

PageServerLink::PageServerLink(StationState& state, const Journal& journal, Transport& transport, Clock& clock,
                               QObject* parent)
    : QObject(parent), state_(state), journal_(journal), transport_(transport), clock_(clock),
      keepAliveTimer_(clock.MakeTimer()), retryTimer_(clock.MakeTimer()) {
    keepAliveTimer_->setObjectName(QStringLiteral("KeepAliveTimer"));
    retryTimer_->setObjectName(QStringLiteral("RetryTimer"));
    connect(keepAliveTimer_.get(), &ClockTimer::Fired, this, &PageServerLink::Tick);
    connect(&transport_, &Transport::Finished, this, &PageServerLink::OnFinished);
    connect(retryTimer_.get(), &ClockTimer::Fired, this, &PageServerLink::Retry);
}

PageServerLink::~PageServerLink() = default;

LinkState PageServerLink::State() const {
    if (op_ == Op::Open) return LinkState::LoggingIn;
    return connected_ ? LinkState::Connected : LinkState::Disconnected;
}

LinkStatus PageServerLink::Status() const {
    LinkStatus status;
    status.state = State();
    // A setting that keeps the link from the page server tells so from the start.
    status.down = status.state == LinkState::Disconnected && !state_.ConnectionBlocked.isEmpty()
                      ? LinkStatus::Down::Blocked
                      : down_;
    status.failure = failure_;
    status.since = since_;
    status.nextAttempt = nextAttempt_;
    status.passwordRefused = passwordRefused_;
    status.autoConnectWouldRetry = status.state == LinkState::Disconnected && status.down == LinkStatus::Down::Failed &&
                                   retryWanted_ && state_.AutoConnect != AutoConnect::On;
    return status;
}

void PageServerLink::Notify() {
    const LinkState now = State();
    if (now != shown_) {
        shown_ = now;
        emit StateChanged(now);
    }
    emit StatusChanged();
}

void PageServerLink::WentDown(LinkStatus::Down why, const LinkFailure& failure) {
    down_ = why;
    failure_ = failure;
    since_ = clock_.NowUtc();
    // Only a network failure is worth another try by itself; a refused password would be refused
    // again, and the operator's own choices stand.
    retryWanted_ = why == LinkStatus::Down::Failed && failure.reason != LinkFailure::Reason::PasswordRefused;
    if (failure.reason == LinkFailure::Reason::PasswordRefused) passwordRefused_ = true;
}

bool PageServerLink::RetryDue() const {
    if (!retryWanted_ || stopping_ || Busy() || connected_) return false;
    if (state_.AutoConnect != AutoConnect::On || !state_.ConnectionBlocked.isEmpty()) return false;
    return journal_.OutgoingPending();
}

void PageServerLink::PlanRetry() {
    if (!RetryDue()) {
        if (retryTimer_->Active() || nextAttempt_.isValid()) {
            retryTimer_->Stop();
            nextAttempt_ = QDateTime();
            emit StatusChanged();
        }
        return;
    }
    if (retryTimer_->Active()) return;
    // A link that went down while logged in (a store or a keep-alive that failed) has made no
    // log-in of its own since its success: that failure counts as the first.
    const qint64 pause = RetryPauseMs(std::max(attempts_, 1) - 1);
    nextAttempt_ = clock_.NowUtc().addMSecs(pause);
    retryTimer_->Start(pause);
    qCDebug(lcLink) << "next log-in by itself in" << pause / 1000 << "s";
    emit StatusChanged();
}

void PageServerLink::Retry() {
    nextAttempt_ = QDateTime();
    if (!RetryDue()) {
        emit StatusChanged();
        return;
    }
    qCDebug(lcLink) << "logging in again by itself";
    attempts_ = std::max(attempts_, 1) + 1;
    mayReconnect_ = true;
    StartOpen();
}

bool PageServerLink::PostsLive() const { return !Busy() && connected_; }

void PageServerLink::Connect() {
    if (stopping_ || Busy() || connected_) return;
    // A server or security setting that cannot be used as it stands: nothing goes on the wire
    // (never a clear-text log-in in place of TLS). It counts as a failed log-in.
    if (!state_.ConnectionBlocked.isEmpty()) {
        WentDown(LinkStatus::Down::Blocked);
        Drop();
        Mark();
        PlanRetry();
        return;
    }
    ++attempts_;
    mayReconnect_ = true;
    StartOpen();
}

void PageServerLink::CancelLogIn() {
    if (op_ != Op::Open) return;
    givingUp_ = true;
    transport_.Cancel();
}

void PageServerLink::Disconnect() {
    if (Busy()) {
        abandoned_ = true;
        transport_.Cancel();
    }
    WentDown(LinkStatus::Down::Disconnected);
    Drop();
    PlanRetry();
}

void PageServerLink::AutoConnectChanged() {
    PlanRetry();
    // The hint tells whether Auto connect would log in again by itself.
    emit StatusChanged();
}

void PageServerLink::PasswordChanged() {
    passwordRefused_ = false;
    emit StatusChanged();
}

void PageServerLink::RecordPosted(bool provisional) {
    if (provisional) {
        if (provisionalQueue_ == 0) settledCount_ = state_.MsgCount - 1;
        ++provisionalQueue_;
        ++provisionalHistory_;
        return;
    }
    if (!Busy() && connected_) {
        mayReconnect_ = true;
        StartStore();
        Notify();
        return;
    }
    // Down after a failure: the record waits, and a log-in by itself may now be due.
    PlanRetry();
}

void PageServerLink::QueueDeleted() {
    provisionalQueue_ = 0;
    // What the running store carries is gone; a record posted since may have the same bytes.
    if (op_ == Op::Store) storedQueueDeleted_ = true;
    PlanRetry();
}

void PageServerLink::HistoryDeleted() { provisionalHistory_ = 0; }

void PageServerLink::StartOpen() {
    retryTimer_->Stop();
    nextAttempt_ = QDateTime();
    op_ = Op::Open;
    transport_.Open(state_.ServerPassword);
    Notify();
}

void PageServerLink::StartStore() {
    if (!connected_ || Busy()) return;
    Journal::QueueHead head;
    try {
        head = journal_.ReadQueueHead(provisionalQueue_);
    } catch (const VaktoError& error) {
        emit JournalFailure(error.message());
        return;
    }
    if (head.lines == 0) return;
    storing_ = head.bytes;
    op_ = Op::Store;
    // Named after the count of the last record it carries.
    const int count = provisionalQueue_ > 0 ? settledCount_ : state_.MsgCount;
    transport_.Store(storing_, RemoteFileName(state_.UploadBase, count));
}

void PageServerLink::OnFinished(Transport::Outcome outcome) {
    const Op op = op_;
    const bool abandoned = abandoned_;
    op_ = Op::None;
    abandoned_ = false;
    if (stopping_) return;
    switch (op) {
    case Op::Open:
        if (abandoned) {
            givingUp_ = false;
            Drop();
        } else {
            OpenFinished(outcome);
        }
        break;
    case Op::Store: StoreFinished(outcome, abandoned); break;
    case Op::KeepAlive:
        // The control connection stays as the failure left it; the stage-two tick closes it.
        if (outcome != Transport::Outcome::Done && !abandoned) {
            // On a link that was down already, the failure that took it down keeps its words.
            if (connected_) WentDown(LinkStatus::Down::Failed, FailureOf(LinkFailure::Step::KeepAlive));
            connected_ = false;
        }
        break;
    case Op::None: break;
    }
    if (!Busy()) EndSequence();
    // A sequence that ended logged in is a success: the pauses start again. (A log-in whose
    // store then fails is none, so a server that takes no upload is not logged in to every 30 s.)
    if (!Busy() && connected_) attempts_ = 0;
    PlanRetry();
    Notify();
}

LinkFailure PageServerLink::FailureOf(LinkFailure::Step step) const {
    LinkFailure failure = transport_.LastFailure();
    failure.step = step;
    return failure;
}

void PageServerLink::OpenFinished(Transport::Outcome outcome) {
    const bool givenUp = std::exchange(givingUp_, false);
    if (outcome == Transport::Outcome::Failed || outcome == Transport::Outcome::LogInRefused) {
        // A failed connect or log-in leaves the keep-alive timer as it was.
        if (givenUp) {
            WentDown(LinkStatus::Down::GivenUp);
        } else {
            LinkFailure failure = FailureOf(LinkFailure::Step::LogIn);
            if (outcome == Transport::Outcome::LogInRefused) {
                failure.reason = LinkFailure::Reason::PasswordRefused;
                failure.replyCode = 530;
            }
            WentDown(LinkStatus::Down::Failed, failure);
        }
        Drop();
        Mark();
        if (outcome == Transport::Outcome::LogInRefused) emit LogInRefused();
        return;
    }
    connected_ = true;
    down_ = LinkStatus::Down::NotYet;
    since_ = clock_.NowUtc();
    passwordRefused_ = false;
    retryWanted_ = false;
    Notify();
    // The records that waited are marked delayed before they go up. When the journal files
    // cannot be written, nothing is uploaded: the connection goes down again.
    if (!Mark()) {
        WentDown(LinkStatus::Down::JournalFailed);
        Drop();
        return;
    }
    RestartKeepAlive();
    if (outcome == Transport::Outcome::FailedAfterOpen) {
        // The input folder could not be reached: the period restarted above runs on.
        WentDown(LinkStatus::Down::Failed, FailureOf(LinkFailure::Step::Folder));
        Drop();
        Mark();
        return;
    }
    StartStore();
}

void PageServerLink::StoreFinished(Transport::Outcome outcome, bool abandoned) {
    const QByteArray uploaded = std::move(storing_);
    storing_.clear();
    const bool queueDeleted = std::exchange(storedQueueDeleted_, false);
    bool journalFailed = false;
    if (outcome == Transport::Outcome::Done) {
        if (!abandoned) RestartKeepAlive();
        lastUpload_ = clock_.NowUtc();
        // The queue this store carried was deleted meanwhile: all it holds now came after.
        if (queueDeleted) return;
        // Only now, with the store confirmed by the server, the records that went up leave the
        // queue. When they cannot be removed, the upload fails like a failed store: they stay
        // queued, so nothing is lost.
        try {
            RemoveUploaded(uploaded);
            emit OutgoingChanged();
            return;
        } catch (const VaktoError& error) {
            qCDebug(lcLink) << "upload failed:" << error.what();
            journalFailed = true;
        }
    }
    if (abandoned) {
        Mark();
        return;
    }
    // The queue stays on disk, its records marked delayed; one fresh log-in tries again.
    if (journalFailed) WentDown(LinkStatus::Down::JournalFailed);
    else WentDown(LinkStatus::Down::Failed, FailureOf(LinkFailure::Step::Upload));
    Drop();
    if (!Mark()) {
        WentDown(LinkStatus::Down::JournalFailed);
        return;
    }
    // A program that is closing does not log in again.
    if (mayReconnect_ && !platform::StopRequested()) {
        mayReconnect_ = false;
        StartOpen();
    }
}

void PageServerLink::EndSequence() {
    mayReconnect_ = true;
    if (provisionalQueue_ > 0 || provisionalHistory_ > 0) {
        const bool connected = connected_;
        const qsizetype queueLines = provisionalQueue_;
        const qsizetype historyLines = provisionalHistory_;
        provisionalQueue_ = 0;
        provisionalHistory_ = 0;
        if (connected) {
            try {
                journal_.SettleLastRecords(queueLines, historyLines);
            } catch (const VaktoError& error) {
                emit JournalFailure(error.message());
            }
        }
        emit ProvisionalSettled(connected);
    }
    if (tickPending_) {
        tickPending_ = false;
        Tick();
        if (Busy()) return;
    }
    // Records that waited while the sequence ran go up now.
    StartStore();
}

void PageServerLink::RemoveUploaded(const QByteArray& uploaded) { journal_.RemoveUploaded(uploaded); }

void PageServerLink::RestartKeepAlive() {
    keepAliveTimer_->Start(FirstKeepAliveMs);
    keepAliveStage_ = KeepAliveStage::First;
    // A tick that came during the sequence is gone with the period it belonged to.
    tickPending_ = false;
}

void PageServerLink::Drop() {
    transport_.Close();
    connected_ = false;
    Notify();
}

bool PageServerLink::Mark() {
    try {
        emit QueueMarkedDelayed(journal_.MarkQueuedDelayed());
        return true;
    } catch (const VaktoError& error) {
        emit JournalFailure(error.message());
        return false;
    }
}

void PageServerLink::Tick() {
    if (stopping_) return;
    if (Busy()) {
        tickPending_ = true;
        return;
    }
    switch (keepAliveStage_) {
    case KeepAliveStage::First:
        keepAliveTimer_->Start(SecondKeepAliveMs);
        keepAliveStage_ = KeepAliveStage::Second;
        mayReconnect_ = true;
        op_ = Op::KeepAlive;
        transport_.KeepAlive();
        break;
    case KeepAliveStage::Second:
        keepAliveTimer_->Stop();
        // A connection the keep-alive found down already keeps the failure's words.
        if (connected_) WentDown(LinkStatus::Down::ClosedQuiet);
        Drop();
        PlanRetry();
        break;
    default:
        break;
    }
}

void PageServerLink::Shutdown() {
    if (stopping_) return;
    stopping_ = true;
    keepAliveTimer_->Stop();
    retryTimer_->Stop();
    if (Busy()) {
        // What ran is given up like a failed operation: its records stay queued, marked delayed.
        transport_.Cancel();
        try {
            journal_.MarkQueuedDelayed();
        } catch (const VaktoError& error) {
            qCWarning(lcLink) << "the queued records could not be marked delayed:" << error.message();
        }
    }
    transport_.Close();
}

}  // namespace vakto
