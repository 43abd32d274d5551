// What the text files guarantee beyond reading and writing: a record always starts on a line of
// its own, a byte-order mark left by an editor is skipped and not written back, a rewrite keeps
// the file's permissions and leaves nothing beside it, and the leftovers of an interrupted
// rewrite are found by their exact name pattern and nothing else.
#include "SystemErrors.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <unistd.h>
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
#ifndef Q_OS_WIN
    ASSERT_EQ(::chmod(QFile::encodeName(path("f.txt")).constData(), 0640), 0);
#endif
    WriteTextLines(path("f.txt"), {"new", "lines"});
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("new\r\nlines\r\n"));
#ifndef Q_OS_WIN
    // Windows files have no permission bits of this kind.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("f.txt")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

    WriteTextLines(path("g.txt"), {"created"});
    ASSERT_EQ(::stat(QFile::encodeName(path("g.txt")).constData(), &info), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask) << "a new file gets the usual permissions";
#else
    WriteTextLines(path("g.txt"), {"created"});
#endif
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden), (QStringList{"f.txt", "g.txt"}));
}

TEST_F(DurableFileTest, OnlyTheProgramsOwnTemporaryFilesAreRemovedAtStart) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink); on Windows a symbolic link needs a privilege the tests do not have";
#else
    // A rewrite's new file has a name no person gives a file; an operator's backups and the files
    // an earlier version may have left all look like a name, a dot and six letters or digits.
    const QStringList stale{".vakto-tmp-vakto.ini.Ab3dE9", ".vakto-tmp-vakto.ini.zzzzzz",
                            ".vakto-tmp-vakto.ini.000000"};
    const QStringList kept{"vakto.ini",          "vakto.ini.bak",      "vakto.ini.before",
                           "vakto.ini.Ab3dE9",   "vakto.ini.241216",   ".vakto-tmp-vakto.ini.Ab3dE",
                           ".vakto-tmp-vakto.ini.Ab3dE9x", ".vakto-tmp-vakto.ini.Ab-dE9",
                           ".vakto-tmp-other.ini.Ab3dE9",  ".vakto-tmp-Vakto.ini.Ab3dE9",
                           "VaktoLog.adi.backup", "VaktoHistory.txt.241216", "VaktoHistory.txt.2024v1",
                           "VaktoOutgoing.txt.Zz9Yy8"};
    for (const QString& name : stale + kept) WriteBytes(path(name), "x");
    QDir().mkdir(path(".vakto-tmp-vakto.ini.folder"));
    ASSERT_EQ(::symlink("vakto.ini", QFile::encodeName(path(".vakto-tmp-vakto.ini.Link01")).constData()), 0);
    RemoveStaleTemporaryFiles(path("vakto.ini"));
    QStringList expected = kept;
    expected << ".vakto-tmp-vakto.ini.folder" << ".vakto-tmp-vakto.ini.Link01";
    expected.sort();
    QStringList left = Entries();
    left.sort();
    EXPECT_EQ(left, expected);
    // The journal does the same for each of its three files, and for nothing else.
    for (const char* name : {".vakto-tmp-VaktoHistory.txt.q1W2e3", ".vakto-tmp-VaktoOutgoing.txt.Zz9Yy8",
                             ".vakto-tmp-VaktoLog.adi.000000"})
        WriteBytes(path(name), "x");
    journal.RemoveStaleTemporaryFiles();
    left = Entries();
    left.sort();
    EXPECT_EQ(left, expected);
#endif
}

TEST_F(DurableFileTest, ARewriteThroughALinkKeepsTheLinkAndReplacesItsTarget) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink); on Windows a symbolic link needs a privilege the tests do not have";
#else
    // A log shared with another program, reached through a link in the journal folder.
    QDir().mkdir(path("shared"));
    WriteBytes(path("shared/log.adi"), "old\r\n");
    ASSERT_EQ(::symlink("shared/log.adi", QFile::encodeName(path("VaktoLog.adi")).constData()), 0);
    ASSERT_EQ(::symlink("VaktoLog.adi", QFile::encodeName(path("second-link")).constData()), 0);
    WriteTextLines(path("second-link"), {"new", "lines"});
    EXPECT_TRUE(QFileInfo(path("VaktoLog.adi")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("second-link")).isSymLink());
    EXPECT_EQ(ReadBytes(path("shared/log.adi")), QByteArray("new\r\nlines\r\n"));
    AppendTextLine(path("VaktoLog.adi"), "appended", true);
    EXPECT_TRUE(QFileInfo(path("VaktoLog.adi")).isSymLink());
    EXPECT_EQ(ReadBytes(path("shared/log.adi")), QByteArray("new\r\nlines\r\nappended\r\n"));
    EXPECT_EQ(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{"log.adi"});

    // Stale new files of the target are found beside the target.
    WriteBytes(path("shared/.vakto-tmp-log.adi.a1b2c3"), "x");
    RemoveStaleTemporaryFiles(path("VaktoLog.adi"));
    EXPECT_EQ(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{"log.adi"});

    // A link that leads nowhere names the file a rewrite creates; removing the link leaves the
    // target alone.
    ASSERT_EQ(::symlink("shared/new.adi", QFile::encodeName(path("dangling")).constData()), 0);
    WriteTextLines(path("dangling"), {"made"});
    EXPECT_EQ(ReadBytes(path("shared/new.adi")), QByteArray("made\r\n"));
    DeleteFileIfExists(path("VaktoLog.adi"));
    EXPECT_FALSE(QFileInfo(path("VaktoLog.adi")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("shared/log.adi")));
#endif
}

TEST_F(DurableFileTest, ATakeBackThroughALinkThatLedNowhereRemovesTheFileMadeNotTheLink) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink); on Windows a symbolic link needs a privilege the tests do not have";
#else
    QDir().mkdir(path("shared"));
    ASSERT_EQ(::symlink("shared/queue.txt", QFile::encodeName(path("queue-link")).constData()), 0);
    const AppendedLine appended = AppendTextLine(path("queue-link"), "1;1;0;line", true);
    EXPECT_EQ(ReadBytes(path("shared/queue.txt")), QByteArray("1;1;0;line\r\n"));
    TakeBackLine(appended);
    EXPECT_TRUE(QFileInfo(path("queue-link")).isSymLink());
    EXPECT_EQ(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{});
#endif
}

TEST_F(DurableFileTest, SpecialFilesAreRefusedWithoutBlocking) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    // Each would block or never end if it were opened like a file: a FIFO without a writer (or a
    // reader), a device that has no end. None of the calls may wait, and each names the file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    QDir().mkdir(path("folder"));
    struct Case {
        QString path;
        QString reason;
    } cases[] = {
        {path("fifo"), "Is a named pipe (FIFO), not a regular file"},
        {QStringLiteral("/dev/zero"), "Is a device, not a regular file"},
        {path("folder"), SystemReason(IsAFolderError)},
    };
    using Call = std::function<void(const QString&)>;
    const std::pair<const char*, Call> calls[] = {
        {"read", [](const QString& p) { ReadFileBytes(p); }},
        {"lines", [](const QString& p) { ReadTextLines(p); }},
        {"each line", [](const QString& p) { ForEachTextLine(p, [](const QString&) {}); }},
        {"append", [](const QString& p) { AppendTextLine(p, "x", true); }},
        {"rewrite", [](const QString& p) { WriteTextLines(p, {"x"}); }},
    };
    for (const Case& c : cases) {
        for (const auto& [name, call] : calls) {
            if (c.path.startsWith("/dev/") && (QString(name) == "rewrite")) continue;  // not ours to try
            try {
                call(c.path);
                ADD_FAILURE() << name << " " << c.path.toStdString();
            } catch (const VaktoError& e) {
                EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
                EXPECT_EQ(e.reason(), c.reason) << name << " " << c.path.toStdString();
            }
        }
    }
    EXPECT_THROW(DeleteFileIfExists(path("fifo")), VaktoError) << "not a file the program made";
    EXPECT_TRUE(QFileInfo::exists(path("fifo")));
#endif
}

TEST_F(DurableFileTest, ALineAppendedCanBeTakenBack) {
    WriteBytes(path("f.txt"), "1;1;0;old;0900");  // no final line break: the append adds one
    const AppendedLine appended = AppendTextLine(path("f.txt"), "1;1;0;new;0901", true);
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("1;1;0;old;0900\r\n1;1;0;new;0901\r\n"));
    TakeBackLine(appended);
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("1;1;0;old;0900"));

    const AppendedLine made = AppendTextLine(path("g.txt"), "first", true);
    EXPECT_TRUE(made.created);
    TakeBackLine(made);
    EXPECT_FALSE(QFileInfo::exists(path("g.txt"))) << "a file the append made goes again";
}

TEST_F(DurableFileTest, FailuresNameTheSystemsReason) {
    QDir().mkdir(path("folder.txt"));
    try {
        WriteTextLines(path("folder.txt"), {"x"});
        ADD_FAILURE() << "a folder cannot be replaced by a file";
    } catch (const VaktoError& e) {
        EXPECT_EQ(e.message(), "Cannot write file \"" + path("folder.txt") + "\". " + SystemReason(IsAFolderError));
        EXPECT_EQ(e.reason(), SystemReason(IsAFolderError));
    }
    EXPECT_EQ(QDir(dirPath()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "no temporary file left";
    try {
        AppendTextLine(path("missing/f.txt"), "x");
        ADD_FAILURE() << "no folder, no file";
    } catch (const VaktoError& e) {
        EXPECT_EQ(e.message(), "Cannot create file \"" + path("missing/f.txt") + "\". " + SystemReason(NoSuchFolderError));
    }
}

}  // namespace
