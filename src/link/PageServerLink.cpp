#include "link/PageServerLink.h"

#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "link/LinkLog.h"

#include <utility>

namespace vakto {

QString RemoteFileName(const QString& uploadBase, int msgCount) {
    return uploadBase + QLatin1Char('_') + QString::asprintf("%.3d", msgCount) + QStringLiteral(".txt");
}

PageServerLink::PageServerLink(StationState& state, const Journal& journal, Transport& transport, QObject* parent)
    : QObject(parent), state_(state), journal_(journal), transport_(transport) {
    // A coarse timer would round the 320.1 s period to whole seconds.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(FirstKeepAliveMs);
    connect(&timer_, &QTimer::timeout, this, &PageServerLink::Tick);
    connect(&transport_, &Transport::Finished, this, &PageServerLink::OnFinished);
}

LinkState PageServerLink::State() const {
    if (op_ == Op::Open) return LinkState::LoggingIn;
    return state_.Connected ? LinkState::Connected : LinkState::Disconnected;
}

void PageServerLink::Notify() {
    const LinkState now = State();
    if (now == shown_) return;
    shown_ = now;
    emit StateChanged(now);
}

bool PageServerLink::PostsLive() const { return !Busy() && state_.Connected; }

void PageServerLink::Connect() {
    if (stopping_ || Busy() || state_.Connected) return;
    // A server or security setting that cannot be used as it stands: nothing goes on the wire
    // (never a clear-text log-in in place of TLS). It counts as a failed log-in.
    if (!state_.ConnectionBlocked.isEmpty()) {
        Drop();
        Mark();
        return;
    }
    mayReconnect_ = true;
    StartOpen();
}

void PageServerLink::CancelLogIn() {
    if (op_ == Op::Open) transport_.Cancel();
}

void PageServerLink::Disconnect() {
    if (Busy()) {
        abandoned_ = true;
        transport_.Cancel();
    }
    Drop();
}

void PageServerLink::RecordPosted(bool provisional) {
    if (provisional) {
        if (provisionalQueue_ == 0) settledCount_ = state_.MsgCount - 1;
        ++provisionalQueue_;
        ++provisionalHistory_;
        return;
    }
    if (!Busy() && state_.Connected) {
        mayReconnect_ = true;
        StartStore();
        Notify();
    }
}

void PageServerLink::QueueDeleted() {
    provisionalQueue_ = 0;
    // What the running store carries is gone; a record posted since may have the same bytes.
    if (op_ == Op::Store) storedQueueDeleted_ = true;
}

void PageServerLink::HistoryDeleted() { provisionalHistory_ = 0; }

void PageServerLink::StartOpen() {
    op_ = Op::Open;
    transport_.Open(state_.ServerPassword);
    Notify();
}

void PageServerLink::StartStore() {
    if (!state_.Connected || Busy()) return;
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
            Drop();
        } else {
            OpenFinished(outcome);
        }
        break;
    case Op::Store: StoreFinished(outcome, abandoned); break;
    case Op::KeepAlive:
        // The control connection stays as the failure left it; the stage-two tick closes it.
        if (outcome != Transport::Outcome::Done && !abandoned) state_.Connected = false;
        break;
    case Op::None: break;
    }
    if (!Busy()) EndSequence();
    Notify();
}

void PageServerLink::OpenFinished(Transport::Outcome outcome) {
    if (outcome == Transport::Outcome::Failed || outcome == Transport::Outcome::LogInRefused) {
        // A failed connect or log-in leaves the keep-alive timer as it was.
        Drop();
        Mark();
        if (outcome == Transport::Outcome::LogInRefused) emit LogInRefused();
        return;
    }
    state_.Connected = true;
    Notify();
    // The records that waited are marked delayed before they go up. When the journal files
    // cannot be written, nothing is uploaded: the connection goes down again.
    if (!Mark()) {
        Drop();
        return;
    }
    RestartKeepAlive();
    if (outcome == Transport::Outcome::FailedAfterOpen) {
        // The input folder could not be reached: the period restarted above runs on.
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
    if (outcome == Transport::Outcome::Done) {
        if (!abandoned) RestartKeepAlive();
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
        }
    }
    if (abandoned) {
        Mark();
        return;
    }
    // The queue stays on disk, its records marked delayed; one fresh log-in tries again.
    Drop();
    if (!Mark()) return;
    // A program that is closing does not log in again.
    if (mayReconnect_ && !platform::StopRequested()) {
        mayReconnect_ = false;
        StartOpen();
    }
}

void PageServerLink::EndSequence() {
    mayReconnect_ = true;
    if (provisionalQueue_ > 0 || provisionalHistory_ > 0) {
        const bool connected = state_.Connected;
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
    timer_.stop();
    timer_.setInterval(FirstKeepAliveMs);
    state_.KeepAliveStage = KeepAliveStage::First;
    timer_.start();
    // A tick that came during the sequence is gone with the period it belonged to.
    tickPending_ = false;
}

void PageServerLink::Drop() {
    transport_.Close();
    state_.Connected = false;
    Notify();
}

bool PageServerLink::Mark() {
    try {
        const qsizetype marked = journal_.MarkQueuedDelayed();
        if (marked > 0) emit QueueMarkedDelayed(marked);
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
    switch (state_.KeepAliveStage) {
    case KeepAliveStage::First:
        timer_.stop();
        timer_.setInterval(SecondKeepAliveMs);
        state_.KeepAliveStage = KeepAliveStage::Second;
        timer_.start();
        mayReconnect_ = true;
        op_ = Op::KeepAlive;
        transport_.KeepAlive();
        break;
    case KeepAliveStage::Second:
        timer_.stop();
        Drop();
        break;
    default:
        break;
    }
}

void PageServerLink::Shutdown() {
    if (stopping_) return;
    stopping_ = true;
    timer_.stop();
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
