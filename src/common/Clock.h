#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

namespace vakto {

// A single-shot timer of a Clock: Fired comes once, when the interval has passed on its clock.
// Start again replaces a running interval.
class ClockTimer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual void Start(qint64 ms) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    // The interval of the last Start; 0 before the first.
    virtual qint64 Interval() const = 0;

signals:
    void Fired();
};

// The time the program reads (the UTC stamps, the link's hints) and the timers it waits on (the
// link's keep-alive and retries). The program runs on the system clock; tests set a clock of
// their own that they move by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime NowUtc() const = 0;
    virtual std::unique_ptr<ClockTimer> MakeTimer() = 0;
};

// The system's time with Qt's precise timers.
Clock& SystemClock();

// The clock in use: the system clock unless a test set another. It forwards each call to the
// clock set at that moment; a timer comes from the clock set when it is made.
Clock& ProgramClock();

// Tests set their clock (which must outlive its use); nullptr restores the system clock.
void SetProgramClockForTesting(Clock* clock);

}  // namespace vakto
