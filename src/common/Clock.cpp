/*
 * Takes time and timers from Qt, or from a substitute clock swapped in through one shared atomic
 * pointer. Callers hold a fixed forwarding object, so a reference taken before a swap follows it,
 * while timers already made stay with their old clock.
 */
#include "common/Clock.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>

namespace vakto {

namespace {

class SystemTimer : public ClockTimer {
public:
    SystemTimer() {
        timer_.setSingleShot(true);
        // A coarse timer would round a period such as 320.1 s to whole seconds.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &ClockTimer::Fired);
    }
    void Start(qint64 ms) override {
        interval_ = ms;
        // QTimer gets an int here: -5 becomes 0, and a wait above INT_MAX ms (about 24.8 days) is
        // cut to that, while Interval still returns the value asked for.
        timer_.start(static_cast<int>(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }
    qint64 Interval() const override { return interval_; }

private:
    QTimer timer_;
    qint64 interval_ = 0;
};

class SystemTime : public Clock {
public:
    QDateTime NowUtc() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<ClockTimer> MakeTimer() override { return std::make_unique<SystemTimer>(); }
};

// Null selects the system clock; the pointer does not own its clock.
std::atomic<Clock*> testClock{nullptr};

Clock& InUse() {
    Clock* clock = testClock.load();
    return clock != nullptr ? *clock : SystemClock();
}

class Forwarding : public Clock {
public:
    QDateTime NowUtc() const override { return InUse().NowUtc(); }
    std::unique_ptr<ClockTimer> MakeTimer() override { return InUse().MakeTimer(); }
};

}  // namespace

Clock& SystemClock() {
    static SystemTime clock;
    return clock;
}

Clock& ProgramClock() {
    // Built on the first call, so it does not depend on the order of static initialization.
    static Forwarding clock;
    return clock;
}

void SetProgramClockForTesting(Clock* clock) { testClock.store(clock); }

}  // namespace vakto
