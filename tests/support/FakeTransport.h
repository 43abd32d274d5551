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
namespace vakto {

class FakeTransport : public Transport {
    Q_OBJECT

public:
    void Open(const QString& password) override { Begin(QStringLiteral("open ") + password, openOutcome); }
    void Store(const QByteArray& bytes, const QString& remoteName) override {
        stored << bytes;
        storedNames << remoteName;
        Begin(QStringLiteral("store ") + remoteName, storeOutcome);
    }
    void KeepAlive() override { Begin(QStringLiteral("noop"), keepAliveOutcome); }
    void Close() override {
        operations << QStringLiteral("close");
        if (running_) cancelled = true;
    }
    void Cancel() override {
        if (running_) cancelled = true;
    }
    bool Running() const override { return running_; }

    // Ends the running operation.
    void Finish(Outcome outcome) {
        running_ = false;
        cancelled = false;
        emit Finished(outcome);
    }
    // Ends it as a failure for the reason given.
    void Finish(Outcome outcome, const LinkFailure& failure) {
        SetLastFailure(failure);
        Finish(outcome);
    }
    int Count(const QString& prefix) const { return static_cast<int>(operations.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(prefix))).size()); }

    QStringList operations;
    QList<QByteArray> stored;
    QStringList storedNames;
    bool cancelled = false;
    // Set: operations of that kind end by themselves with it.
    std::optional<Outcome> openOutcome;
    std::optional<Outcome> storeOutcome;
    std::optional<Outcome> keepAliveOutcome;

private:
    void Begin(const QString& what, std::optional<Outcome> outcome) {
        operations << what;
        running_ = true;
        if (outcome) QMetaObject::invokeMethod(this, [this, o = *outcome] { Finish(o); }, Qt::QueuedConnection);
    }
    bool running_ = false;
};

}  // namespace vakto
