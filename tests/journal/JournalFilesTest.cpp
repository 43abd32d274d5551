#include "journal/JournalFiles.h"
#include "journal/MessageRecord.h"

#include "TempDir.h"

#include <QDir>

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
    WriteBytes(OutgoingQueue, Lines({"1;1;1;Good conditions", "1;2;1;OK1ABC 59 59", "1;3;1;Special", "1;0;3;180"}));
    WriteBytes(HistoryFile, Lines({"1;1;1;older, went out live;1000", "1;2;1;OLDER LOG;1001",
                                   "1;1;1;Good conditions;1100", "1;2;1;OK1ABC 59 59;1101",
                                   "1;3;1;Special;1102", "1;0;3;180;1103"}));
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue),
              Lines({"1;1;0;Good conditions", "1;2;0;OK1ABC 59 59", "1;3;1;Special", "1;0;3;180"}));
    EXPECT_EQ(ReadBytes(HistoryFile), Lines({"1;1;1;older, went out live;1000", "1;2;1;OLDER LOG;1001",
                                             "1;1;0;Good conditions;1100", "1;2;0;OK1ABC 59 59;1101",
                                             "1;3;1;Special;1102", "1;0;3;180;1103"}));

    // A second run changes nothing.
    const QByteArray queue = ReadBytes(OutgoingQueue);
    const QByteArray history = ReadBytes(HistoryFile);
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue), queue);
    EXPECT_EQ(ReadBytes(HistoryFile), history);
}

TEST_F(MarkQueuedDelayedTest, TrimsQueueLinesAndMarksHistoryFlagsInPlace) {
    WriteBytes(OutgoingQueue, QByteArray("  1;1;1;x \t\r\n\t1;2;1;y\n1;1\r\n\r\n"));
    WriteBytes(HistoryFile, QByteArray("  untouched  \r\n 1;1;1;x;1200 \r\n1;2;1;y;1201\t\r\n1;1\r\n \r\n"));
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue), Lines({"1;1;0;x", "1;2;0;y", "1;1", ""}));
    // In the history only the flag bytes change; blanks around a line stay (the journal view
    // trims every line it reads), and the flag is found in the trimmed line.
    EXPECT_EQ(ReadBytes(HistoryFile), QByteArray("  untouched  \r\n 1;1;0;x;1200 \r\n1;2;0;y;1201\t\r\n1;1\r\n \r\n"));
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
        WriteBytes(HistoryFile, older + tail + (c.finalBreak ? c.end : QByteArray()));
        WriteBytes(OutgoingQueue, queue);
        MarkQueuedDelayed();
        QByteArray marked = tail;
        marked.replace("1;1;1;a", "1;1;0;a").replace("1;2;1;b", "1;2;0;b").replace("1;1;1;c", "1;1;0;c");
        EXPECT_EQ(ReadBytes(HistoryFile), older + marked + (c.finalBreak ? c.end : QByteArray()));
    }
}

TEST_F(MarkQueuedDelayedTest, NoQueueFileTouchesNothing) {
    const QByteArray history("1;1;1;live;1200\n1;2;1;LIVE;1201");  // not even the line ends change
    WriteBytes(HistoryFile, history);
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(HistoryFile), history);
    EXPECT_FALSE(QFile::exists(OutgoingQueue));

    QDir().mkdir(OutgoingQueue);  // a folder of that name is no queue either
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(HistoryFile), history);
}

TEST_F(MarkQueuedDelayedTest, EmptyQueueKeepsEveryHistoryLine) {
    WriteBytes(OutgoingQueue, QByteArray());
    WriteBytes(HistoryFile, Lines({" 1;1;1;a;1200 ", "1;2;1;B;1201"}));
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue), QByteArray());
    EXPECT_TRUE(QFile::exists(OutgoingQueue));
    EXPECT_EQ(ReadBytes(HistoryFile), Lines({" 1;1;1;a;1200 ", "1;2;1;B;1201"}));
}

TEST_F(MarkQueuedDelayedTest, HistoryShorterThanQueueOrMissing) {
    WriteBytes(OutgoingQueue, Lines({"1;1;1;a", "1;1;1;b", "1;2;1;C", "1;3;1;d", "1;1;1;e"}));
    WriteBytes(HistoryFile, Lines({"1;3;1;d;1203", "1;1;1;e;1204"}));
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue), Lines({"1;1;0;a", "1;1;0;b", "1;2;0;C", "1;3;1;d", "1;1;0;e"}));
    EXPECT_EQ(ReadBytes(HistoryFile), Lines({"1;3;1;d;1203", "1;1;0;e;1204"}));

    QFile::remove(HistoryFile);
    WriteBytes(OutgoingQueue, Lines({"1;1;1;f"}));
    MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(OutgoingQueue), Lines({"1;1;0;f"}));
    EXPECT_FALSE(QFile::exists(HistoryFile));
}

TEST_F(MarkQueuedDelayedTest, EveryByteValueSurvivesExceptTheFlag) {
    // Every byte value but the line end appears inside the lines; CR and LF appear as line ends.
    QByteArray binary;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n') binary.append(static_cast<char>(b));
    const QByteArray older = binary + "\r\n";                          // not queued: kept as read
    const QByteArray queued = "1;1;1;" + binary + ";1405\r\n";         // queued: its flag turns 0
    const QByteArray special = "1;3;1;x" + binary + "y;1406\r\n";      // queued, never marked
    WriteBytes(HistoryFile, older + queued + special);
    WriteBytes(OutgoingQueue, "1;1;1;" + binary + "z\r\n1;3;1;x" + binary + "y\r\n");

    MarkQueuedDelayed();

    QByteArray expected = queued;
    expected[4] = '0';
    EXPECT_EQ(ReadBytes(HistoryFile), older + expected + special);
    EXPECT_EQ(ReadBytes(OutgoingQueue), "1;1;0;" + binary + "z\r\n1;3;1;x" + binary + "y\r\n");
}
