// The queue's side of a store: the head that one store carries (the file's own bytes, lines of
// every shape and kind), the removal of exactly what a confirmed store carried from a queue that
// may have changed while it ran, and the records posted during a store settled as live.
#include "TempDir.h"

#include "common/TextFile.h"
#include "records/Journal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace vakto;

namespace {

class QueueStoreTest : public InTempDir {
protected:
    std::optional<QByteArray> QueueBytes() const {
        if (!QFile::exists(journal.OutgoingQueue())) return std::nullopt;
        return ReadBytes(journal.OutgoingQueue());
    }
};

TEST_F(QueueStoreTest, TheHeadIsTheFilesOwnBytesLineByLine) {
    struct Case {
        const char* name;
        std::optional<QByteArray> queue;  // none: no file
        qsizetype leaveOut;
        QByteArray head;
        qsizetype lines;
    } const cases[] = {
        {"no file", std::nullopt, 0, "", 0},
        {"an empty file", QByteArray(""), 0, "", 0},
        {"every kind, CR LF", QByteArray("1;0;3;180\r\n1;1;0;blog\r\n1;2;0;OK1ABC 59\r\n1;3;0;special\r\n"), 0,
         "1;0;3;180\r\n1;1;0;blog\r\n1;2;0;OK1ABC 59\r\n1;3;0;special\r\n", 4},
        {"the last two left out", QByteArray("1;0;3;180\r\n1;1;0;blog\r\n1;2;0;OK1ABC 59\r\n1;3;0;special\r\n"), 2,
         "1;0;3;180\r\n1;1;0;blog\r\n", 2},
        {"all left out", QByteArray("1;1;0;a\r\n1;1;0;b\r\n"), 2, "", 0},
        {"more left out than there are", QByteArray("1;1;0;a\r\n"), 5, "", 0},
        {"lone LF and lone CR kept as they are", QByteArray("1;1;0;a\n1;2;0;b\r1;1;0;c\r\n"), 1, "1;1;0;a\n1;2;0;b\r", 2},
        {"a last line without its line end", QByteArray("1;1;0;a\r\n1;1;0;b"), 0, "1;1;0;a\r\n1;1;0;b", 2},
        {"short, empty and blank lines count as lines", QByteArray("1;1\r\n\r\n  1;1;0;x  \r\n1;2;0;y\r\n"), 1,
         "1;1\r\n\r\n  1;1;0;x  \r\n", 3},
        {"a byte-order mark goes with the first line", QByteArray("\xEF\xBB\xBF" "1;1;0;a\r\n1;1;0;b\r\n"), 1,
         "\xEF\xBB\xBF" "1;1;0;a\r\n", 1},
        {"text with separators, quotes and Windows-1252", QByteArray("1;1;0;a;b\\'c\\\"\xE9\x80\r\n1;1;0;z\r\n"), 1,
         "1;1;0;a;b\\'c\\\"\xE9\x80\r\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(journal.OutgoingQueue());
        if (c.queue) WriteBytes(journal.OutgoingQueue(), *c.queue);
        const Journal::QueueHead head = journal.ReadQueueHead(c.leaveOut);
        EXPECT_EQ(head.bytes, c.head);
        EXPECT_EQ(head.lines, c.lines);
        EXPECT_EQ(QueueBytes(), c.queue) << "reading changes nothing";
    }
}

TEST_F(QueueStoreTest, AConfirmedStoreRemovesExactlyWhatItCarriedFromTheQueueAsItIsNow) {
    const QByteArray carried = "1;1;0;first\r\n1;2;0;OK1ABC 59 59\r\n";
    struct Case {
        const char* name;
        std::optional<QByteArray> now;  // the queue when the store is confirmed; none: no file
        bool removed;
        std::optional<QByteArray> after;
    } const cases[] = {
        {"unchanged: the file goes", carried, true, std::nullopt},
        {"records posted while the store ran stay", carried + "1;1;0;posted meanwhile\r\n", true,
         QByteArray("1;1;0;posted meanwhile\r\n")},
        {"deleted meanwhile", std::nullopt, false, std::nullopt},
        {"deleted and written again, as long", QByteArray("1;1;0;other\r\n1;2;0;OK1XYZ 59 59\r\n"), false,
         QByteArray("1;1;0;other\r\n1;2;0;OK1XYZ 59 59\r\n")},
        {"deleted and written again, longer", QByteArray("1;1;0;other line\r\n1;2;0;OK1XYZ 59 59\r\n1;1;0;x\r\n"), false,
         QByteArray("1;1;0;other line\r\n1;2;0;OK1XYZ 59 59\r\n1;1;0;x\r\n")},
        {"deleted and written again with its first record only", QByteArray("1;1;0;first\r\n"), false,
         QByteArray("1;1;0;first\r\n")},
        {"a record of it changed since", QByteArray("1;1;0;first\r\n1;2;1;OK1ABC 59 59\r\n"), false,
         QByteArray("1;1;0;first\r\n1;2;1;OK1ABC 59 59\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(journal.OutgoingQueue());
        if (c.now) WriteBytes(journal.OutgoingQueue(), *c.now);
        EXPECT_EQ(journal.RemoveUploaded(carried), c.removed);
        EXPECT_EQ(QueueBytes(), c.after);
    }
    // A store that carried nothing removes nothing.
    WriteBytes(journal.OutgoingQueue(), carried);
    EXPECT_FALSE(journal.RemoveUploaded({}));
    EXPECT_EQ(QueueBytes(), carried);
}

TEST_F(QueueStoreTest, SettlingGivesTheLastRecordsOfFlaggedKindsTheFlagOneAndNothingElse) {
    // The queue and the history as a post during a store left them: its records got the flag 0.
    const QByteArray queue = "1;1;0;before\r\n1;0;3;180\r\n1;1;0;blog\r\n1;2;0;log\r\n1;3;0;special\r\n1;0;4;DelServ\r\n1;2\r\n";
    const QByteArray history =
        "1;1;0;before;1100\r\n1;0;3;180;1101\r\n1;1;0;blog;1102\r\n1;2;0;log;1103\r\n1;3;0;special;1104\r\n"
        "1;0;4;DelServ;1105\r\n1;2\r\n";
    struct Case {
        const char* name;
        qsizetype queueLines, historyLines;
        QByteArray queueAfter, historyAfter;
    } const cases[] = {
        {"the last six", 6, 6,
         "1;1;0;before\r\n1;0;3;180\r\n1;1;1;blog\r\n1;2;1;log\r\n1;3;1;special\r\n1;0;4;DelServ\r\n1;2\r\n",
         "1;1;0;before;1100\r\n1;0;3;180;1101\r\n1;1;1;blog;1102\r\n1;2;1;log;1103\r\n1;3;1;special;1104\r\n"
         "1;0;4;DelServ;1105\r\n1;2\r\n"},
        {"only the last two: nothing of a flagged kind", 2, 2, queue, history},
        {"none", 0, 0, queue, history},
        {"more than there are", 50, 50,
         "1;1;1;before\r\n1;0;3;180\r\n1;1;1;blog\r\n1;2;1;log\r\n1;3;1;special\r\n1;0;4;DelServ\r\n1;2\r\n",
         "1;1;1;before;1100\r\n1;0;3;180;1101\r\n1;1;1;blog;1102\r\n1;2;1;log;1103\r\n1;3;1;special;1104\r\n"
         "1;0;4;DelServ;1105\r\n1;2\r\n"},
        {"the queue deleted meanwhile, the history's lines still there", 0, 4, queue,
         "1;1;0;before;1100\r\n1;0;3;180;1101\r\n1;1;0;blog;1102\r\n1;2;1;log;1103\r\n1;3;1;special;1104\r\n"
         "1;0;4;DelServ;1105\r\n1;2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(journal.OutgoingQueue(), queue);
        WriteBytes(journal.HistoryFile(), history);
        journal.SettleLastRecords(c.queueLines, c.historyLines);
        EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), c.queueAfter);
        EXPECT_EQ(ReadBytes(journal.HistoryFile()), c.historyAfter);
    }
    // No files: nothing is made.
    QFile::remove(journal.OutgoingQueue());
    QFile::remove(journal.HistoryFile());
    journal.SettleLastRecords(3, 3);
    EXPECT_FALSE(QFile::exists(journal.OutgoingQueue()));
    EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
}

}  // namespace
