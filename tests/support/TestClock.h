#pragma once

#include "common/Clock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <vector>

// A clock the test moves by hand: its timers fire, in the order they fall due, only while
// Advance runs, and its time is where the test put it. A timer that outlives its clock never
// fires again.
class TestClock : public vakto::Clock {
public:
    explicit TestClock(QDateTime start) : timers_(std::make_shared<std::vector<Timer*>>()), now_(std::move(start)) {}
    ~TestClock() override {
        for (Timer* t : *timers_) t->clock_ = nullptr;
    }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    QDateTime NowUtc() const override { return now_; }
    std::unique_ptr<vakto::ClockTimer> MakeTimer() override {
        auto timer = std::make_unique<Timer>(*this);
        timers_->push_back(timer.get());
        return timer;
    }

    // Puts the time there without firing a timer (the running ones keep their due times).
    void Set(const QDateTime& now) { now_ = now; }
    // Moves the time on by ms, firing every timer that falls due on the way at its own time.
    void Advance(qint64 ms) {
        const QDateTime end = now_.addMSecs(ms);
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : *timers_)
                if (Runs(*t) && t->due_ <= end && (next == nullptr || t->due_ < next->due_)) next = t;
            if (next == nullptr) break;
            now_ = next->due_;
            next->active_ = false;
            emit next->Fired();
        }
        now_ = end;
    }
    // The time at which the first running timer falls due; invalid when none runs.
    QDateTime NextDue() const {
        QDateTime first;
        for (const Timer* t : *timers_)
            if (Runs(*t) && (!first.isValid() || t->due_ < first)) first = t->due_;
        return first;
    }
    // Moves the time to the first running timer's due time and fires it; false when none runs.
    bool AdvanceToNext() {
        const QDateTime due = NextDue();
        if (!due.isValid()) return false;
        Advance(now_.msecsTo(due));
        return true;
    }
    // The timers with this object name never fall due: a test of something else holds them
    // (the link's "KeepAliveTimer", say, in a test of the retries that moves the clock by hours).
    void Hold(const QString& name) { held_ << name; }
    // The timer of this clock with that object name; nullptr when there is none.
    const vakto::ClockTimer* Find(const QString& name) const {
        for (const Timer* t : *timers_)
            if (t->objectName() == name) return t;
        return nullptr;
    }

private:
    class Timer : public vakto::ClockTimer {
    public:
        explicit Timer(TestClock& clock) : clock_(&clock), timers_(clock.timers_) {}
        ~Timer() override {
            auto& all = *timers_;
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
        }
        void Start(qint64 ms) override {
            interval_ = ms;
            if (clock_ == nullptr) return;
            due_ = clock_->now_.addMSecs(ms);
            active_ = true;
        }
        void Stop() override { active_ = false; }
        bool Active() const override { return active_; }
        qint64 Interval() const override { return interval_; }

        TestClock* clock_;
        std::shared_ptr<std::vector<Timer*>> timers_;
        QDateTime due_;
        qint64 interval_ = 0;
        bool active_ = false;
    };

    bool Runs(const Timer& t) const { return t.active_ && !held_.contains(t.objectName()); }

    std::shared_ptr<std::vector<Timer*>> timers_;
    QDateTime now_;
    QStringList held_;
};

// A test clock that is the program's clock (the UTC stamps, and the links and stations made
// without a clock of their own) for as long as it lives.
class ProgramTestClock : public TestClock {
public:
    explicit ProgramTestClock(QDateTime start) : TestClock(std::move(start)) { vakto::SetProgramClockForTesting(this); }
    ~ProgramTestClock() override { vakto::SetProgramClockForTesting(nullptr); }
};
