#pragma once

#include "link/LinkClock.h"

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <vector>

// A clock the test moves by hand: its timers fire, in the order they fall due, only while
// Advance runs, and its time is where the test put it. Timers made by it must not outlive it.
class TestClock : public vakto::LinkClock {
public:
    explicit TestClock(QDateTime start) : now_(std::move(start)) {}

    QDateTime NowUtc() const override { return now_; }
    std::unique_ptr<vakto::LinkTimer> MakeTimer() override {
        auto timer = std::make_unique<Timer>(*this);
        timers_.push_back(timer.get());
        return timer;
    }

    // Puts the time there without firing a timer (the running ones keep their due times).
    void Set(const QDateTime& now) { now_ = now; }
    // Moves the time on by ms, firing every timer that falls due on the way at its own time.
    void Advance(qint64 ms) {
        const QDateTime end = now_.addMSecs(ms);
        for (;;) {
            Timer* next = nullptr;
            for (Timer* t : timers_)
                if (t->active && t->due <= end && (next == nullptr || t->due < next->due)) next = t;
            if (next == nullptr) break;
            now_ = next->due;
            next->active = false;
            emit next->Fired();
        }
        now_ = end;
    }
    // The time at which the first running timer falls due; invalid when none runs.
    QDateTime NextDue() const {
        QDateTime first;
        for (const Timer* t : timers_)
            if (t->active && (!first.isValid() || t->due < first)) first = t->due;
        return first;
    }
    // Moves the time to the first running timer's due time and fires it; false when none runs.
    bool AdvanceToNext() {
        const QDateTime due = NextDue();
        if (!due.isValid()) return false;
        Advance(now_.msecsTo(due));
        return true;
    }

private:
    class Timer : public vakto::LinkTimer {
    public:
        explicit Timer(TestClock& clock) : clock_(clock) {}
        ~Timer() override {
            auto& all = clock_.timers_;
            all.erase(std::remove(all.begin(), all.end(), this), all.end());
        }
        void Start(qint64 ms) override {
            due = clock_.now_.addMSecs(ms);
            active = true;
        }
        void Stop() override { active = false; }
        bool Active() const override { return active; }

        QDateTime due;
        bool active = false;

    private:
        TestClock& clock_;
    };

    QDateTime now_;
    std::vector<Timer*> timers_;
};
