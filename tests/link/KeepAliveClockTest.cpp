// The keep-alive on a clock of the test's own: a quiet connection gets one no-op 580 s after
// the last log-in or upload and is closed 900.1 s after it; every upload and every log-in starts
// the 580 s again. And the network's time limits: 8 s for a connection, 10 s for a reply.
#include "FakeTransport.h"
#include "TestClock.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "link/FtpClient.h"
#include "link/PageServerLink.h"

#include <QFile>
#include <QTest>


using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

constexpr qint64 Second = 1000;

class KeepAliveClockTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        state.ServerPassword = "pw";
        state.UploadBase = "xx9abc";
        transport.openOutcome = Outcome::Done;
        transport.storeOutcome = Outcome::Done;
        transport.keepAliveOutcome = Outcome::Done;
        link.Connect();
        Settle();
        ASSERT_TRUE(link.Connected());
    }
    void Settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !link.Busy(); }, 5000)); }
    // Moves the clock to ms after the log-in, and lets what the ticks started finish.
    void At(qint64 ms) {
        const qint64 now = start.msecsTo(clock.NowUtc());
        ASSERT_GE(ms, now);
        clock.Advance(ms - now);
        Settle();
    }
    void Post(const QByteArray& line) {
        QFile queue(journal.OutgoingQueue());
        ASSERT_TRUE(queue.open(QIODevice::Append));
        queue.write(line + "\r\n");
        queue.close();
        ++state.MsgCount;
        link.RecordPosted(false);
        Settle();
    }

    const QDateTime start{QDate(2024, 1, 15), QTime(12, 0), Qt::UTC};
    TestClock clock{start};
    StationState state;
    FakeTransport transport;
    // The keep-alive timer and the timers of the retries on the test's clock.
    PageServerLink link{state, journal, transport, clock};
};

TEST_F(KeepAliveClockTest, AQuietConnectionGetsANoOpAt580sAndIsClosedAt900Point1s) {
    At(580 * Second - 1);
    EXPECT_EQ(transport.Count("noop"), 0);
    At(580 * Second);
    EXPECT_EQ(transport.Count("noop"), 1);
    EXPECT_TRUE(link.Connected());
    const int closes = transport.Count("close");
    At(900 * Second + 100 - 1);
    EXPECT_TRUE(link.Connected());
    EXPECT_EQ(transport.Count("close"), closes);
    At(900 * Second + 100);
    EXPECT_FALSE(link.Connected());
    EXPECT_EQ(transport.Count("close"), closes + 1) << "closed without a command";
    EXPECT_EQ(transport.operations.filter("noop").size(), 1);
    // Then nothing more, however long.
    At(10 * 3600 * Second);
    EXPECT_EQ(transport.Count("noop"), 1);
    EXPECT_EQ(transport.Count("close"), closes + 1);
}

TEST_F(KeepAliveClockTest, AnUploadStartsThe580sAgain) {
    At(500 * Second);
    Post("1;1;1;posted 500 s after the log-in");
    ASSERT_EQ(transport.Count("store"), 1);
    At(580 * Second);
    EXPECT_EQ(transport.Count("noop"), 0) << "the no-op counts from the upload, not from the log-in";
    At(1080 * Second - 1);
    EXPECT_EQ(transport.Count("noop"), 0);
    At(1080 * Second);
    EXPECT_EQ(transport.Count("noop"), 1);
    At(1400 * Second + 100 - 1);
    EXPECT_TRUE(link.Connected());
    At(1400 * Second + 100);
    EXPECT_FALSE(link.Connected());
}

TEST_F(KeepAliveClockTest, ALogInStartsThe580sAgain) {
    // Between the no-op and the close the operator disconnects and logs in again at 700 s.
    At(580 * Second);
    ASSERT_EQ(transport.Count("noop"), 1);
    link.Disconnect();
    At(700 * Second);
    link.Connect();
    Settle();
    ASSERT_TRUE(link.Connected());
    At(900 * Second + 100);
    EXPECT_TRUE(link.Connected()) << "the close counts from the new log-in";
    At(1280 * Second - 1);
    EXPECT_EQ(transport.Count("noop"), 1);
    At(1280 * Second);
    EXPECT_EQ(transport.Count("noop"), 2);
    At(1600 * Second + 100);
    EXPECT_FALSE(link.Connected());
}

TEST(NetworkTimeLimits, AConnectionWaits8sAndAReply10s) {
    const FtpTimeouts program;
    EXPECT_EQ(program.connectMs, 8 * 1000);
    EXPECT_EQ(program.readMs, 10 * 1000);
    EXPECT_EQ(program.dataAcceptMs, 10 * 1000);
}

}  // namespace
