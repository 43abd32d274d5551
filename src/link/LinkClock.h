#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace vakto {

// A single-shot timer of a LinkClock: Fired comes once, when the interval has passed on its
// clock. Start again replaces a running interval.
class LinkTimer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void Start(qint64 ms) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;

signals:
    void Fired();
};

// The time of the link's hints and the timers of its retries. The program runs on the system
// clock; tests move a clock of their own.
class LinkClock {
public:
    virtual ~LinkClock() = default;
    virtual QDateTime NowUtc() const = 0;
    virtual std::unique_ptr<LinkTimer> MakeTimer() = 0;
};

// The system clock (UtcNow) with Qt's timers.
LinkClock& SystemLinkClock();

}  // namespace vakto
