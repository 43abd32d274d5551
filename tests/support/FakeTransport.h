#pragma once

#include "link/Transport.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

// A transport that runs nothing: it records what was asked of it, and the test ends each
// operation with the outcome it wants (Finish), or lets every operation of a kind end by itself
// with a set outcome on the next turn of the event loop.
//
// It keeps the rules of the real transport (tests/link/TransportContractTest.cpp holds both to
// them): one operation at a time, a second one asked for while one runs is refused and never
// reports; a store or a keep-alive without an open connection, and an open while one is still
// open, fail on the next turn without reaching the server; a finished open leaves the connection
// open (also when the remote folder could not be reached), a failed or refused one leaves it
// closed, and Close closes it.
namespace vakto {

class FakeTransport : public Transport {
    Q_OBJECT

public:
    void Open(const QString& password) override {
        if (!Start(Op::Open, QStringLiteral("open ") + password)) return;
        if (connected) return Refuse(LinkFailure::Step::LogIn, LinkFailure::Reason::StillOpen);
        Await(openOutcome);
    }
    void Store(const QByteArray& bytes, const QString& remoteName) override {
        if (!Start(Op::Store, QStringLiteral("store ") + remoteName)) return;
        if (!connected) return Refuse(LinkFailure::Step::Upload, LinkFailure::Reason::Unknown);
        stored << bytes;
        storedNames << remoteName;
        Await(storeOutcome);
    }
    void KeepAlive() override {
        if (!Start(Op::KeepAlive, QStringLiteral("noop"))) return;
        if (!connected) return Refuse(LinkFailure::Step::KeepAlive, LinkFailure::Reason::Unknown);
        Await(keepAliveOutcome);
    }
    void Close() override {
        operations << QStringLiteral("close");
        if (running_ != Op::None) cancelled = true;
        connected = false;
    }
    void Cancel() override {
        if (running_ != Op::None) cancelled = true;
    }
    bool Running() const override { return running_ != Op::None; }

    // Ends the running operation.
    void Finish(Outcome outcome) {
        // A refused open leaves the connection that was open as it is.
        if (running_ == Op::Open && !refused_)
            connected = outcome == Outcome::Done || outcome == Outcome::FailedAfterOpen;
        running_ = Op::None;
        refused_ = false;
        cancelled = false;
        ++generation_;
        emit Finished(outcome);
    }
    // Ends it as a failure for the reason given.
    void Finish(Outcome outcome, const LinkFailure& failure) {
        SetLastFailure(failure);
        Finish(outcome);
    }
    int Count(const QString& prefix) const { return static_cast<int>(operations.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))).size()); }

    QStringList operations;        // what was asked and started
    QStringList refusedWhileBusy;  // what was asked while another operation ran
    QList<QByteArray> stored;      // what reached the server
    QStringList storedNames;
    bool cancelled = false;
    bool connected = false;        // the connection is open
    // Set: operations of that kind end by themselves with it.
    std::optional<Outcome> openOutcome;
    std::optional<Outcome> storeOutcome;
    std::optional<Outcome> keepAliveOutcome;

private:
    enum class Op { None, Open, Store, KeepAlive };

    bool Start(Op op, const QString& what) {
        if (running_ != Op::None) {
            refusedWhileBusy << what;
            return false;
        }
        operations << what;
        running_ = op;
        return true;
    }
    // Ends the operation by itself on the next turn with the outcome, if one is set.
    void Await(std::optional<Outcome> outcome) {
        if (outcome) FinishLater(*outcome);
    }
    // Fails on the next turn as the real one does, with the failure it reports.
    void Refuse(LinkFailure::Step step, LinkFailure::Reason reason) {
        refused_ = true;
        LinkFailure failure;
        failure.step = step;
        failure.reason = reason;
        SetLastFailure(failure);
        FinishLater(Outcome::Failed);
    }
    void FinishLater(Outcome outcome) {
        // Only the operation it belongs to: one the test ended itself meanwhile is not ended again.
        QMetaObject::invokeMethod(
            this, [this, outcome, g = generation_] { if (g == generation_ && running_ != Op::None) Finish(outcome); },
            Qt::QueuedConnection);
    }

    Op running_ = Op::None;
    bool refused_ = false;  // the running operation was refused and fails on the next turn
    int generation_ = 0;
};

}  // namespace vakto
