#include "records/Journal.h"
#include "records/RecordLine.h"

#include "TempDir.h"

#include <QDir>
#include <QTemporaryDir>

using namespace vakto;

namespace {

QByteArray Lines(std::initializer_list<const char*> lines) {
    QByteArray out;
    for (const char* l : lines) out.append(l).append("\r\n");
    return out;
}

}  // namespace

class MarkQueuedDelayedTest : public InTempDir {};

TEST_F(MarkQueuedDelayedTest, MarksOnlyBlogAndLogInQueueAndLastHistoryLines) {
    WriteBytes(journal.OutgoingQueue(), Lines({"1;1;1;Good conditions", "1;2;1;OK1ABC 59 59", "1;3;1;Special", "1;0;3;180"}));
    WriteBytes(journal.HistoryFile(), Lines({"1;1;1;older, went out live;1000", "1;2;1;OLDER LOG;1001",
                                   "1;1;1;Good conditions;1100", "1;2;1;OK1ABC 59 59;1101",
                                   "1;3;1;Special;1102", "1;0;3;180;1103"}));
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()),
              Lines({"1;1;0;Good conditions", "1;2;0;OK1ABC 59 59", "1;3;1;Special", "1;0;3;180"}));
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), Lines({"1;1;1;older, went out live;1000", "1;2;1;OLDER LOG;1001",
                                             "1;1;0;Good conditions;1100", "1;2;0;OK1ABC 59 59;1101",
                                             "1;3;1;Special;1102", "1;0;3;180;1103"}));

    // A second run changes nothing.
    const QByteArray queue = ReadBytes(journal.OutgoingQueue());
    const QByteArray history = ReadBytes(journal.HistoryFile());
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), queue);
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);
}

TEST_F(MarkQueuedDelayedTest, TrimsQueueLinesAndMarksHistoryFlagsInPlace) {
    WriteBytes(journal.OutgoingQueue(), QByteArray("  1;1;1;x \t\r\n\t1;2;1;y\n1;1\r\n\r\n"));
    WriteBytes(journal.HistoryFile(), QByteArray("  untouched  \r\n 1;1;1;x;1200 \r\n1;2;1;y;1201\t\r\n1;1\r\n \r\n"));
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), Lines({"1;1;0;x", "1;2;0;y", "1;1", ""}));
    // In the history only the flag bytes change; blanks around a line stay (the journal view
    // trims every line it reads), and the flag is found in the trimmed line.
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), QByteArray("  untouched  \r\n 1;1;0;x;1200 \r\n1;2;0;y;1201\t\r\n1;1\r\n \r\n"));
}

TEST_F(MarkQueuedDelayedTest, HistoryTailIsFoundWhateverItsLineEndsAndLength) {
    // Long histories whose last lines straddle the pieces the tail is read in, with every kind
    // of line end, a missing final line end and a byte-order mark.
    const QByteArray queue = "1;1;1;a\r\n1;2;1;b\r\n1;1;1;c\r\n";
    struct Case {
        int older;
        QByteArray end;
        bool bom;
        bool finalBreak;
    } cases[] = {{0, "\r\n", true, true},       {0, "\r", false, false},     {1, "\n", true, false},
                 {180, "\r\n", false, true},    {181, "\r", false, true},    {400, "\n", false, false},
                 {1000, "\r\n", false, false},  {20000, "\r\n", false, true}, {20001, "\r", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.older);
        QByteArray older = c.bom ? "\xEF\xBB\xBF" : "";
        for (int i = 0; i < c.older; ++i) older += "1;1;1;older record " + QByteArray::number(i) + ";0900" + c.end;
        const QByteArray tail = "1;1;1;a;1000" + c.end + "1;2;1;b;1001" + c.end + "1;1;1;c;1002";
        WriteBytes(journal.HistoryFile(), older + tail + (c.finalBreak ? c.end : QByteArray()));
        WriteBytes(journal.OutgoingQueue(), queue);
        journal.MarkQueuedDelayed();
        QByteArray marked = tail;
        marked.replace("1;1;1;a", "1;1;0;a").replace("1;2;1;b", "1;2;0;b").replace("1;1;1;c", "1;1;0;c");
        EXPECT_EQ(ReadBytes(journal.HistoryFile()), older + marked + (c.finalBreak ? c.end : QByteArray()));
    }
}

TEST_F(MarkQueuedDelayedTest, NoQueueFileTouchesNothing) {
    const QByteArray history("1;1;1;live;1200\n1;2;1;LIVE;1201");  // not even the line ends change
    WriteBytes(journal.HistoryFile(), history);
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));

    QDir().mkdir(journal.OutgoingQueue());  // a folder of that name is no queue either
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);
}

TEST_F(MarkQueuedDelayedTest, EmptyQueueKeepsEveryHistoryLine) {
    WriteBytes(journal.OutgoingQueue(), QByteArray());
    WriteBytes(journal.HistoryFile(), Lines({" 1;1;1;a;1200 ", "1;2;1;B;1201"}));
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), QByteArray());
    EXPECT_TRUE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), Lines({" 1;1;1;a;1200 ", "1;2;1;B;1201"}));
}

TEST_F(MarkQueuedDelayedTest, HistoryShorterThanQueueOrMissing) {
    WriteBytes(journal.OutgoingQueue(), Lines({"1;1;1;a", "1;1;1;b", "1;2;1;C", "1;3;1;d", "1;1;1;e"}));
    WriteBytes(journal.HistoryFile(), Lines({"1;3;1;d;1203", "1;1;1;e;1204"}));
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), Lines({"1;1;0;a", "1;1;0;b", "1;2;0;C", "1;3;1;d", "1;1;0;e"}));
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), Lines({"1;3;1;d;1203", "1;1;0;e;1204"}));

    QFile::remove(journal.HistoryFile());
    WriteBytes(journal.OutgoingQueue(), Lines({"1;1;1;f"}));
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), Lines({"1;1;0;f"}));
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
}

TEST_F(MarkQueuedDelayedTest, EveryByteValueSurvivesExceptTheFlag) {
    // Every byte value but the line end appears inside the lines; CR and LF appear as line ends.
    QByteArray binary;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') binary.append(static_cast<char>(b));
    const QByteArray older = binary + "\r\n";                          // not queued: kept as read
    const QByteArray queued = "1;1;1;" + binary + ";1405\r\n";         // queued: its flag turns 0
    const QByteArray special = "1;3;1;x" + binary + "y;1406\r\n";      // queued, never marked
    WriteBytes(journal.HistoryFile(), older + queued + special);
    WriteBytes(journal.OutgoingQueue(), "1;1;1;" + binary + "z\r\n1;3;1;x" + binary + "y\r\n");

    journal.MarkQueuedDelayed();

    QByteArray expected = queued;
    expected[4] = '0';
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), older + expected + special);
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), "1;1;0;" + binary + "z\r\n1;3;1;x" + binary + "y\r\n");
}

TEST(JournalPaths, TheWorkingFolderGivesTheBareNamesAndAnyOtherFolderItsOwnPaths) {
    const Journal here(QStringLiteral("."));
    EXPECT_EQ(here.HistoryFile(), "VaktoHistory.txt");
    EXPECT_EQ(here.OutgoingQueue(), "VaktoOutgoing.txt");
    EXPECT_EQ(here.AdifLogFile(), "VaktoLog.adi");
    const Journal there(QStringLiteral("/data/station/"));
    EXPECT_EQ(there.HistoryFile(), "/data/station/VaktoHistory.txt");
    EXPECT_EQ(there.OutgoingQueue(), "/data/station/VaktoOutgoing.txt");
    EXPECT_EQ(there.AdifLogFile(), "/data/station/VaktoLog.adi");
}

TEST_F(MarkQueuedDelayedTest, TwoJournalsInTwoFoldersKeepToTheirOwnFiles) {
    QTemporaryDir otherDir;
    ASSERT_TRUE(otherDir.isValid());
    const Journal other(otherDir.path());
    for (const Journal* j : {&journal, &other}) {
        WriteBytes(j->OutgoingQueue(), Lines({"1;1;1;a"}));
        WriteBytes(j->HistoryFile(), Lines({"1;1;1;a;1200"}));
        WriteBytes(j->AdifLogFile(), "header <EOH>\r\n");
    }
    other.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), Lines({"1;1;1;a"}));
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), Lines({"1;1;1;a;1200"}));
    EXPECT_EQ(ReadBytes(other.HistoryFile()), Lines({"1;1;0;a;1200"}));

    StationState state;
    state.MsgCount = 12;
    other.DeleteHistory(state);
    other.DeleteOutgoingQueue();
    other.DeleteAdifLog();
    EXPECT_EQ(state.MsgCount, 0);
    EXPECT_TRUE(QDir(otherDir.path()).isEmpty());
    EXPECT_FALSE(other.OutgoingPending());
    EXPECT_TRUE(journal.OutgoingPending());
    EXPECT_EQ(Entries(), (QStringList{"VaktoHistory.txt", "VaktoLog.adi", "VaktoOutgoing.txt"}));
}
