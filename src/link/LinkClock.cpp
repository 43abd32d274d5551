#include "link/LinkClock.h"

#include "common/UtcStamp.h"

#include <QTimer>

#include <algorithm>
#include <climits>

namespace vakto {

namespace {

class SystemTimer : public LinkTimer {
public:
    SystemTimer() {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &LinkTimer::Fired);
    }
    void Start(qint64 ms) override { timer_.start(static_cast<int>(std::min<qint64>(ms, INT_MAX))); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

class SystemClock : public LinkClock {
public:
    QDateTime NowUtc() const override { return UtcNow(); }
    std::unique_ptr<LinkTimer> MakeTimer() override { return std::make_unique<SystemTimer>(); }
};

}  // namespace

LinkClock& SystemLinkClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace vakto
