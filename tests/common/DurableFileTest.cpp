// What the text files guarantee beyond reading and writing: a record always starts on a line of
// its own, a byte-order mark left by an editor is skipped and not written back, a rewrite keeps
// the file's permissions and leaves nothing beside it, and the leftovers of an interrupted
// rewrite are found by their exact name pattern and nothing else.
#include "TempDir.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

using namespace vakto;

namespace {

class DurableFileTest : public InTempDir {};

TEST_F(DurableFileTest, AnAppendStartsItsOwnLineWhateverTheFileEndsWith) {
    struct Case {
        QByteArray before, after;
    } cases[] = {
        {"1;1;0;old line;0900", "1;1;0;old line;0900\r\nnew\r\n"},  // cut by another program
        {"1;1;0;old line;0900\r\n", "1;1;0;old line;0900\r\nnew\r\n"},
        {"1;1;0;old line;0900\n", "1;1;0;old line;0900\nnew\r\n"},  // an editor's line end
        {"1;1;0;old line;0900\r", "1;1;0;old line;0900\rnew\r\n"},
        {"", "new\r\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(path("f.txt"), c.before);
        AppendTextLine(path("f.txt"), "new", true);
        EXPECT_EQ(ReadBytes(path("f.txt")), c.after) << c.before.toStdString();
        EXPECT_EQ(ReadTextLines(path("f.txt")).last(), "new");
    }
    QFile::remove(path("f.txt"));
    AppendTextLine(path("f.txt"), "first");
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("first\r\n")) << "a new file gets no leading line break";
}

TEST_F(DurableFileTest, ByteOrderMarkIsSkippedOnReadingAndNotWrittenBack) {
    WriteBytes(path("f.txt"), "\xEF\xBB\xBF[Vakto]\r\nMsgCount=12\r\n");
    EXPECT_EQ(ReadTextLines(path("f.txt")), (QStringList{"[Vakto]", "MsgCount=12"}));
    QStringList visited;
    ForEachTextLine(path("f.txt"), [&](const QString& line) { visited << line; });
    EXPECT_EQ(visited, (QStringList{"[Vakto]", "MsgCount=12"}));

    WriteTextLines(path("f.txt"), ReadTextLines(path("f.txt")));
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("[Vakto]\r\nMsgCount=12\r\n"));

    // Only a whole mark at the very start is one; a lone mark is an empty file.
    WriteBytes(path("g.txt"), "\xEF\xBB\xBF");
    EXPECT_EQ(ReadTextLines(path("g.txt")), QStringList());
    WriteBytes(path("g.txt"), "\xEF\xBB" "x\r\nline \xEF\xBB\xBF\r\n");
    EXPECT_EQ(ReadTextLines(path("g.txt")).size(), 2);
    EXPECT_EQ(ReadTextLines(path("g.txt"))[0], QString::fromLatin1("\xEF\xBBx"));
    EXPECT_EQ(ReadTextLines(path("g.txt"))[1], QString::fromLatin1("line \xEF\xBB\xBF"));
}

TEST_F(DurableFileTest, RewriteKeepsPermissionsAndLeavesNothingBeside) {
    WriteBytes(path("f.txt"), "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path("f.txt")).constData(), 0640), 0);
    WriteTextLines(path("f.txt"), {"new", "lines"});
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("new\r\nlines\r\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    WriteTextLines(path("g.txt"), {"created"});
    ASSERT_EQ(::stat(QFile::encodeName(path("g.txt")).constData(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << "a new file gets the usual permissions";
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden), (QStringList{"f.txt", "g.txt"}));
}

TEST_F(DurableFileTest, StaleTemporaryFilesOfThatFileAloneAreRemoved) {
    const QStringList stale{"vakto.ini.Ab3dE9", "vakto.ini.zzzzzz", "vakto.ini.000000"};
    const QStringList kept{"vakto.ini",        "vakto.ini.bak",     "vakto.ini.Ab3dE",
                           "vakto.ini.Ab3dE9x", "vakto.ini.Ab-dE9", "other.ini.Ab3dE9",
                           "Vakto.ini.Ab3dE9",  "vakto.ini.Ab3dE9.txt"};
    for (const QString& name : stale + kept) WriteBytes(path(name), "x");
    QDir().mkdir(path("vakto.ini.folder"));
    RemoveStaleTemporaryFiles(path("vakto.ini"));
    QStringList expected = kept;
    expected << "vakto.ini.folder";
    expected.sort();
    QStringList left = Entries();
    left.sort();
    EXPECT_EQ(left, expected);
    // The journal does the same for each of its three files, and for nothing else.
    for (const char* name : {"VaktoHistory.txt.q1W2e3", "VaktoOutgoing.txt.Zz9Yy8", "VaktoLog.adi.000000"})
        WriteBytes(path(name), "x");
    journal.RemoveStaleTemporaryFiles();
    left = Entries();
    left.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(DurableFileTest, FailuresNameTheSystemsReason) {
    QDir().mkdir(path("folder.txt"));
    try {
        WriteTextLines(path("folder.txt"), {"x"});
        ADD_FAILURE() << "a folder cannot be replaced by a file";
    } catch (const VaktoError& e) {
        EXPECT_EQ(e.message(), "Cannot write file \"" + path("folder.txt") + "\". " + SystemReason(EISDIR));
        EXPECT_EQ(e.reason(), SystemReason(EISDIR));
    }
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    try {
        AppendTextLine(path("missing/f.txt"), "x");
        ADD_FAILURE() << "no folder, no file";
    } catch (const VaktoError& e) {
        EXPECT_EQ(e.message(), "Cannot create file \"" + path("missing/f.txt") + "\". " + SystemReason(ENOENT));
    }
}

}  // namespace
