// One copy of the program per journal folder, with the program itself: a second copy on the same
// folder says so and touches nothing, a copy on another folder runs. On Linux the copies end by
// SIGTERM, as on a close, and the lock goes with the program; on Windows they are ended with
// TerminateProcess, as by a crash, and the next copy takes the lock over.
#include "ProgramRun.h"
#include "TempDir.h"

#include "records/JournalLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <csignal>
#endif

using namespace vakto;

namespace {

class ProgramCopies : public InTempDir {};

// Ends the copy: as the operator's close does on Linux, as a crash on Windows.
bool End(ProgramRun& copy) {
#ifdef Q_OS_WIN
    copy.Process().kill();
#else
    copy.Signal(SIGTERM);
#endif
    return copy.WaitForEnd(10000);
}

TEST_F(ProgramCopies, ASecondCopyOnTheSameFolderSaysSoAndTouchesNothing) {
    ProgramRun first;
    ASSERT_TRUE(first.Start(dirPath())) << first.ErrorOutput().toStdString();
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return QFile::exists(path(JournalLock::FileName)); }, 20000))
        << first.ErrorOutput().toStdString();
    WriteBytes(path("VaktoOutgoing.txt"), "1;1;0;waiting\r\n");
    const QStringList before = Entries();

    ProgramRun second;
    ASSERT_TRUE(second.Start(dirPath()));
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return second.ErrorOutput().contains("already runs"); }, 20000))
        << second.ErrorOutput().toStdString();
    EXPECT_TRUE(second.ErrorOutput().contains(QDir::toNativeSeparators(QDir(dirPath()).absolutePath())) ||
                second.ErrorOutput().contains(QDir(dirPath()).absolutePath()))
        << second.ErrorOutput().toStdString();
    // Its box waits for the operator; it has made, changed and removed nothing.
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ReadBytes(path("VaktoOutgoing.txt")), QByteArray("1;1;0;waiting\r\n"));
    EXPECT_TRUE(End(second));

    // Another folder is another journal: a copy runs there.
    QTemporaryDir other;
    ProgramRun elsewhere;
    ASSERT_TRUE(elsewhere.Start(other.path()));
    EXPECT_TRUE(ProgramRun::WaitFor([&] { return QFile::exists(other.filePath(JournalLock::FileName)); }, 20000));
    EXPECT_TRUE(End(elsewhere));

    EXPECT_TRUE(End(first));
#ifdef Q_OS_WIN
    // The lock the ended copy left is taken over by the next one, which runs.
    ProgramRun next;
    ASSERT_TRUE(next.Start(dirPath()));
    const QByteArray pid = QByteArray::number(next.Pid()) + "\n";
    EXPECT_TRUE(ProgramRun::WaitFor([&] { return ReadBytes(path(JournalLock::FileName)).startsWith(pid); }, 20000))
        << next.ErrorOutput().toStdString();
    EXPECT_FALSE(next.ErrorOutput().contains("already runs")) << next.ErrorOutput().toStdString();
    EXPECT_TRUE(End(next));
#else
    EXPECT_FALSE(QFile::exists(path(JournalLock::FileName))) << "the lock goes with the program";
#endif
}

}  // namespace
