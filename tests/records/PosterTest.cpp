#include "TestClock.h"
#include "records/Poster.h"
#include "records/RecordLine.h"

#include "common/UtcStamp.h"
#include "common/VaktoError.h"

#include "TempDir.h"

#include <QDir>

#include <vector>

using namespace vakto;

namespace {

class PosterTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
    }
    void TearDown() override {
        InTempDir::TearDown();
    }
    ProgramTestClock clock{QDateTime(QDate(2024, 3, 9), QTime(14, 5, 30), Qt::UTC)};
    StationState state;
    Poster poster{state, journal};
};

}  // namespace

TEST_F(PosterTest, StoresQueuesAndCountsAndGivesTheHistoryLine) {
    state.MsgCount = 7;
    EXPECT_EQ(poster.Post(Record::Message(RecordKind::Blog, "Good conditions on 2 m"), false), "1;1;0;Good conditions on 2 m;1405");
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray("1;1;0;Good conditions on 2 m;1405\r\n"));
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), QByteArray("1;1;0;Good conditions on 2 m\r\n"));
    EXPECT_EQ(state.MsgCount, 8);

    // A character the files cannot carry shows as what they hold, not as it was pasted.
    EXPECT_EQ(poster.Post(Record::Message(RecordKind::Blog, QStringLiteral("\u041f\u0440\u0438 73 \u00e9")), false),
              QStringLiteral("1;1;0;??? 73 \u00e9;1405"));
    EXPECT_TRUE(ReadBytes(journal.HistoryFile()).endsWith("1;1;0;??? 73 \xe9;1405\r\n"));
}

TEST_F(PosterTest, RecordsFromEveryCaller) {
    using K = RecordKind;
    using C = CommandCode;
    struct Case {
        bool live;
        Record record;
        QString history, queue;
    };
    const Case cases[] = {
        {false, Record::Message(K::Blog, "Good"), "1;1;0;Good;1405", "1;1;0;Good"},
        {true, Record::Message(K::Blog, "Good"), "1;1;1;Good;1405", "1;1;1;Good"},
        {true, Record::Message(K::Log, "OK1ABC JO70 59 59"), "1;2;1;OK1ABC JO70 59 59;1405", "1;2;1;OK1ABC JO70 59 59"},
        {false, Record::Message(K::Special, "We're QRV"), "1;3;0;We're QRV;1405", "1;3;0;We\\'re QRV"},
        {true, Record::Command(C::Refresh, "180"), "1;0;3;180;1405", "1;0;3;180"},
        {false, Record::Command(C::Refresh, "180"), "1;0;3;180;1405", "1;0;3;180"},
        {true, Record::Command(C::Refresh, ""), "1;0;3;;1405", "1;0;3;"},
        {false, Record::Command(C::DeleteAll, "DelServ"), "1;0;4;DelServ;1405", "1;0;4;DelServ"},
        {false, Record::Command(C::InfoLine, "QX7K, KP20LE, 2024-03-01 to 2024-03-20"),
         "1;0;2;QX7K, KP20LE, 2024-03-01 to 2024-03-20;1405", "1;0;2;QX7K, KP20LE, 2024-03-01 to 2024-03-20"},
        {false, Record::Message(K::Blog, "say \"hi\""), "1;1;0;say \"hi\";1405", "1;1;0;say \\\"hi\\\""},
    };
    QByteArray history, queue;
    for (const Case& c : cases) {
        EXPECT_EQ(poster.Post(c.record, c.live), c.history);
        history += c.history.toLatin1() + "\r\n";
        queue += c.queue.toLatin1() + "\r\n";
    }
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), queue);
    EXPECT_EQ(state.MsgCount, static_cast<int>(std::size(cases)));
}

TEST_F(PosterTest, CounterHasNoUpperBound) {
    state.MsgCount = 999;
    poster.Post(Record::Message(RecordKind::Log, "X"), false);
    EXPECT_EQ(state.MsgCount, 1000);
}

TEST_F(PosterTest, HistoryAndViewShowTheSameMinute) {
    // A clock that reads 14:59:59 first and a second later at every later read.
    class SteppingClock : public Clock {
    public:
        QDateTime NowUtc() const override {
            return QDateTime(QDate(2024, 3, 9), QTime(14, 59, 59), Qt::UTC).addSecs(reads++ == 0 ? 0 : 1);
        }
        std::unique_ptr<ClockTimer> MakeTimer() override { return SystemClock().MakeTimer(); }
        mutable int reads = 0;
    } stepping;
    SetProgramClockForTesting(&stepping);
    EXPECT_EQ(poster.Post(Record::Message(RecordKind::Blog, "edge of the hour"), false), "1;1;0;edge of the hour;1459");
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray("1;1;0;edge of the hour;1459\r\n"));
    SetProgramClockForTesting(&clock);
}

TEST_F(PosterTest, HistoryFailureChangesNothing) {
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));
    state.MsgCount = 5;
    EXPECT_THROW(poster.Post(Record::Message(RecordKind::Blog, "lost?"), false), VaktoError);
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_EQ(state.MsgCount, 5);
}

TEST_F(PosterTest, QueueFailureTakesTheHistoryLineBackAndSaysSo) {
    // A post is whole or absent: a record in the history but not queued would show at every
    // start and never go up.
    WriteBytes(journal.HistoryFile(), "1;1;1;earlier;1300");  // cut short: the append adds CR LF
    ASSERT_TRUE(QDir().mkdir(journal.OutgoingQueue()));
    state.MsgCount = 5;
    try {
        poster.Post(Record::Message(RecordKind::Blog, "kept?"), false);
        ADD_FAILURE() << "the post must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(journal.OutgoingQueue())) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("Nothing was posted: the line was taken back out of the history."))
            << e.message().toStdString();
    }
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray("1;1;1;earlier;1300"));
    EXPECT_EQ(state.MsgCount, 5);
}
