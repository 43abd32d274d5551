// After a network failure the link logs in again by itself while auto-connect is on, records
// wait and it is down, with growing pauses. The pauses are measured on a test clock; the log-ins
// run against a fake transport, and against a scripted server that comes back.
#include "FakeTransport.h"
#include "LocalLink.h"
#include "ScriptedFtpServer.h"
#include "TempDir.h"
#include "TestClock.h"

#include "common/TextFile.h"
#include "link/FtpTransport.h"
#include "link/LinkHints.h"
#include "link/PageServerLink.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

const QDateTime Start(QDate(2024, 1, 15), QTime(12, 34, 0), Qt::UTC);

LinkFailure NoAnswer() {
    LinkFailure failure;
    failure.reason = LinkFailure::Reason::NoAnswer;
    failure.waitedMs = 8000;
    return failure;
}

class LinkRetry : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        // The keep-alive is not what these tests are about: it stays off the moved clock.
        clock.Hold(QStringLiteral("KeepAliveTimer"));
        state.ServerPassword = "pw";
        state.UploadBase = "xx9abc";
        state.AutoConnect = AutoConnect::On;
        link = std::make_unique<PageServerLink>(state, journal, transport, clock);
    }
    void TearDown() override {
        link.reset();
        InTempDir::TearDown();
    }
    void QueueRecords() { WriteTextLines(journal.OutgoingQueue(), {"1;1;1;Good conditions on 2 m", "1;2;1;OK1ABC 59 59"}); }
    // Lets the fake's outcomes that end by themselves arrive, until the sequence has ended.
    void Deliver() { EXPECT_TRUE(QTest::qWaitFor([this] { return !link->Busy(); }, 5000)); }
    int LogIns() const { return transport.Count("open"); }
    // Moves the clock to the next planned attempt; the seconds it waited, or -1 when none was
    // planned.
    int WaitForNextAttempt() {
        const QDateTime before = clock.NowUtc();
        if (!clock.AdvanceToNext()) return -1;
        return static_cast<int>(before.secsTo(clock.NowUtc()));
    }
    QString Hint() const { return ConnectionHint(link->Status(), QStringLiteral("ftp.example.org")); }

    TestClock clock{Start};
    StationState state;
    FakeTransport transport;
    std::unique_ptr<PageServerLink> link;
};

TEST_F(LinkRetry, PausesGrowFromHalfAMinuteToTenMinutesAndTheHintSaysWhen) {
    QueueRecords();
    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_EQ(Hint(),
              "No answer from ftp.example.org within 8 s at 12:34 UTC\nNext attempt at 12:34:30 UTC\nClick to log in");

    // Each attempt is an ordinary log-in, failing again; the time from one failure to the next
    // log-in, in seconds.
    std::vector<int> pauses;
    for (int i = 0; i < 8; ++i) {
        const int logInsBefore = LogIns();
        const QDateTime failedAt = clock.NowUtc();
        clock.Advance(failedAt.msecsTo(clock.NextDue()) - 100);
        EXPECT_EQ(LogIns(), logInsBefore) << "nothing a moment before it is due";
        clock.Advance(100);
        ASSERT_EQ(LogIns(), logInsBefore + 1);
        EXPECT_EQ(link->State(), LinkState::LoggingIn);
        pauses.push_back(static_cast<int>(failedAt.secsTo(clock.NowUtc())));
        // The failure comes a few seconds into the attempt, as a real one would.
        clock.Advance(8000);
        transport.Finish(Outcome::Failed, NoAnswer());
    }
    EXPECT_EQ(pauses, (std::vector<int>{30, 60, 120, 240, 480, 600, 600, 600}));
    EXPECT_EQ(transport.operations.filter("store").size(), 0);
    EXPECT_EQ(RetryPauseMs(0), 30000);
    EXPECT_EQ(RetryPauseMs(100), 600000);
}

TEST_F(LinkRetry, TheServerBackTheQueueGoesUpAndASuccessStartsThePausesAgain) {
    QueueRecords();
    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_EQ(WaitForNextAttempt(), 30);
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_EQ(WaitForNextAttempt(), 60);
    // The server answers: the ordinary log-in marks, changes folder and stores.
    transport.Finish(Outcome::Done);
    ASSERT_EQ(transport.Count("store"), 1);
    EXPECT_EQ(link->Status().nextAttempt, QDateTime());
    transport.Finish(Outcome::Done);
    EXPECT_TRUE(link->Connected());
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_FALSE(clock.NextDue().isValid()) << "nothing planned while logged in";

    // Later a store fails, and its one reconnect too: the pauses start again at 30 s.
    QueueRecords();
    link->RecordPosted(false);
    transport.Finish(Outcome::Failed);
    ASSERT_EQ(link->State(), LinkState::LoggingIn) << "the one reconnect";
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_EQ(WaitForNextAttempt(), 30);
}

// A link that was up goes down by a failed store (and its reconnect) or a failed keep-alive: the
// pauses from there are the documented ones too, not a second 30 s.
TEST_F(LinkRetry, AfterALinkThatWasUpWentDownThePausesAreTheDocumentedOnes) {
    struct Case {
        const char* what;
        bool store;  // else the keep-alive
    };
    const Case cases[] = {{"a store and its reconnect fail", true}, {"the keep-alive fails", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport.operations.clear();
        DeleteFileIfExists(journal.OutgoingQueue());
        link = std::make_unique<PageServerLink>(state, journal, transport, clock);
        link->Connect();
        transport.Finish(Outcome::Done);
        ASSERT_TRUE(link->Connected());
        QueueRecords();
        if (c.store) {
            link->RecordPosted(false);
            transport.Finish(Outcome::Failed);
            ASSERT_EQ(link->State(), LinkState::LoggingIn) << "the one reconnect";
            transport.Finish(Outcome::Failed, NoAnswer());
        } else {
            link->Tick();
            transport.Finish(Outcome::Failed, NoAnswer());
            link->Tick();
        }
        ASSERT_FALSE(link->Connected());
        std::vector<int> pauses;
        for (int i = 0; i < 7; ++i) {
            pauses.push_back(WaitForNextAttempt());
            ASSERT_EQ(link->State(), LinkState::LoggingIn);
            transport.Finish(Outcome::Failed, NoAnswer());
        }
        EXPECT_EQ(pauses, (std::vector<int>{30, 60, 120, 240, 480, 600, 600}));
    }
}

TEST_F(LinkRetry, AServerThatTakesNoUploadIsNotLoggedInToEveryHalfMinute) {
    QueueRecords();
    transport.openOutcome = Outcome::Done;
    transport.storeOutcome = Outcome::Failed;
    link->Connect();
    Deliver();
    // A log-in and its store, the reconnect and its store; the log-ins alone are no success.
    EXPECT_EQ(LogIns(), 2);
    std::vector<int> pauses;
    for (int i = 0; i < 3; ++i) {
        pauses.push_back(WaitForNextAttempt());
        Deliver();
    }
    EXPECT_EQ(pauses, (std::vector<int>{30, 60, 120}));
    EXPECT_EQ(LogIns(), 8);
}

TEST_F(LinkRetry, NoneWithAutoConnectOffOrNothingWaitingAndTurningItOnPlansOne) {
    QueueRecords();
    state.AutoConnect = AutoConnect::Off;
    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_FALSE(clock.NextDue().isValid());
    clock.Advance(3600 * 1000);
    EXPECT_EQ(LogIns(), 1);
    // The hint says what Auto connect would do.
    EXPECT_EQ(Hint(), "No answer from ftp.example.org within 8 s at 12:34 UTC\n"
                      "With Setup, Auto connect on, Vakto would log in again by itself\nClick to log in");

    state.AutoConnect = AutoConnect::On;
    link->AutoConnectChanged();
    EXPECT_EQ(Hint(), "No answer from ftp.example.org within 8 s at 12:34 UTC\nNext attempt at 13:34:30 UTC\n"
                      "Click to log in");
    // Turned off again before it is due: dropped, and the hint says no more of it.
    state.AutoConnect = AutoConnect::Off;
    link->AutoConnectChanged();
    EXPECT_FALSE(clock.NextDue().isValid());
    EXPECT_EQ(Hint(), "No answer from ftp.example.org within 8 s at 12:34 UTC\n"
                      "With Setup, Auto connect on, Vakto would log in again by itself\nClick to log in");

    // Nothing waits: nothing to log in for. A record posted then is waited for again.
    state.AutoConnect = AutoConnect::On;
    DeleteFileIfExists(journal.OutgoingQueue());
    link->AutoConnectChanged();
    EXPECT_FALSE(clock.NextDue().isValid());
    QueueRecords();
    link->RecordPosted(false);
    EXPECT_EQ(WaitForNextAttempt(), 30);
    EXPECT_EQ(LogIns(), 2);
    transport.Finish(Outcome::Failed, NoAnswer());

    // The queue deleted while an attempt is planned: dropped.
    ASSERT_TRUE(clock.NextDue().isValid());
    DeleteFileIfExists(journal.OutgoingQueue());
    link->QueueDeleted();
    EXPECT_FALSE(clock.NextDue().isValid());
    clock.Advance(3600 * 1000);
    EXPECT_EQ(LogIns(), 2);
}

TEST_F(LinkRetry, NoneAfterARefusedPasswordUntilTheOperatorConnectsAgain) {
    QueueRecords();
    link->Connect();
    transport.Finish(Outcome::LogInRefused);
    EXPECT_TRUE(link->Status().passwordRefused);
    EXPECT_FALSE(clock.NextDue().isValid());
    clock.Advance(24 * 3600 * 1000);
    EXPECT_EQ(LogIns(), 1);
    EXPECT_EQ(Hint(),
              "Log-in refused by the page server (reply 530) at 12:34 UTC: check the password\n"
              "Click to type the password again");

    // The operator connects again; that log-in fails for another reason: the retries resume.
    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    EXPECT_EQ(WaitForNextAttempt(), 60);
    EXPECT_EQ(LogIns(), 3);
}

TEST_F(LinkRetry, NoneAfterTheOperatorDisconnectedOrGaveUpAndAClickConnectsAtOnce) {
    QueueRecords();
    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    ASSERT_TRUE(clock.NextDue().isValid());

    // A click (or a Send) while an attempt is planned logs in at once; the plan goes.
    clock.Advance(10 * 1000);
    link->Connect();
    EXPECT_EQ(LogIns(), 2);
    EXPECT_FALSE(clock.NextDue().isValid());
    // The operator gives that log-in up: nothing by itself follows.
    link->CancelLogIn();
    transport.Finish(Outcome::Failed);
    EXPECT_FALSE(clock.NextDue().isValid());
    EXPECT_EQ(Hint(), "Log-in given up at 12:34 UTC\nClick to log in");

    link->Connect();
    transport.Finish(Outcome::Failed, NoAnswer());
    // Every log-in since the last success counts, the operator's too.
    EXPECT_EQ(WaitForNextAttempt(), 120);
    link->Disconnect();
    transport.Finish(Outcome::Failed);
    EXPECT_FALSE(clock.NextDue().isValid());
    clock.Advance(3600 * 1000);
    EXPECT_EQ(LogIns(), 4);
}

TEST_F(LinkRetry, AQuietConnectionClosedWithNothingWaitingStaysClosed) {
    link->Connect();
    transport.Finish(Outcome::Done);
    ASSERT_TRUE(link->Connected());
    link->Tick();
    transport.Finish(Outcome::Done);
    link->Tick();
    EXPECT_FALSE(link->Connected());
    EXPECT_FALSE(clock.NextDue().isValid());
    EXPECT_EQ(transport.operations, (QStringList{"open pw", "noop", "close"}));
}

TEST_F(LinkRetry, NoneWhileASettingKeepsTheLinkFromThePageServer) {
    state.ConnectionBlocked = QStringList{QStringLiteral("TLS=\"enabled\" is not one of 0, 1, true, false")};
    EXPECT_EQ(Hint(), "Not connected: a setting keeps Vakto from the page server in this run\nClick to see which");
    QueueRecords();
    link->Connect();
    EXPECT_EQ(LogIns(), 0);
    EXPECT_FALSE(clock.NextDue().isValid());
    EXPECT_EQ(Hint(), "Not connected: a setting keeps Vakto from the page server in this run\nClick to see which");
}

// A real server that is down for a while: the queue goes up once it is back, with no Send.
TEST_F(InTempDir, TheServerBackTheQueueGoesUpByItself) {
    std::atomic<bool> down{true};
    ScriptedFtpServer server([&down](ScriptedFtpServer::Session& s, const std::string& verb, const std::string&) {
        if (verb != "USER" || !down) return false;
        s.Reply("421 Service not available");
        return true;
    });
    ASSERT_TRUE(server.Start());
    StationState state;
    state.ServerPassword = "pw";
    state.UploadBase = "xx9abc";
    state.AutoConnect = AutoConnect::On;
    state.MsgCount = 2;
    TestClock clock(Start);
    clock.Hold(QStringLiteral("KeepAliveTimer"));
    FtpTransport transport(LocalLinkSettings(server.Port(), FtpTimeouts{1500, 1000, 1000}));
    PageServerLink link(state, journal, transport, clock);
    const auto settled = [&] { return QTest::qWaitFor([&] { return !link.Busy(); }, 20000); };
    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;Good conditions on 2 m", "1;2;1;OK1ABC 59 59"});

    link.Connect();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(link.Connected());
    // Still down at the first attempt.
    ASSERT_TRUE(clock.AdvanceToNext());
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.Count("USER"), 2);
    EXPECT_EQ(server.Count("STOR"), 0);

    down = false;
    ASSERT_TRUE(clock.AdvanceToNext());
    ASSERT_TRUE(settled());
    EXPECT_TRUE(link.Connected());
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    const auto stored = server.Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].first, "xx9abc_002.txt");
    // Marked delayed before they went up, as at every log-in.
    EXPECT_EQ(stored[0].second, "1;1;0;Good conditions on 2 m\r\n1;2;0;OK1ABC 59 59\r\n");
    EXPECT_EQ(server.Count("CWD dxp/dovaze/input"), 1);
}

}  // namespace
