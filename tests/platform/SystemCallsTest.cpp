// The system's own calls as the sync-order checks see them (tests/support/SystemCalls.h): the
// platform layer's and Qt's, each with the paths of its descriptors, only while the record runs,
// and a sync the record notes without a call found as such.
#include "SyncOrder.h"
#include "SystemCalls.h"
#include "TempDir.h"

#include "platform/FileEvents.h"
#include "platform/Platform.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

using namespace vakto;
using namespace vakto::syncorder;

namespace {

class SystemCallsTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
#ifndef Q_OS_LINUX
        GTEST_SKIP() << "the C library's calls are watched on Linux only";
#endif
        ASSERT_TRUE(systemcalls::Watching());
    }
    // The calls of kind on path (and to), in the order made.
    static int CountCalls(const Calls& calls, Kind kind, const QString& path, const QString& to = {}) {
        int n = 0;
        for (const platform::SystemCall& c : calls)
            if (c.event.kind == kind && (path.isEmpty() || SamePath(c.event.path, path)) &&
                (to.isEmpty() || SamePath(c.event.to, to)))
                ++n;
        return n;
    }
};

TEST_F(SystemCallsTest, ThePlatformsCallsAreSeenWithTheirDescriptorsPaths) {
    const QString file = path("line.txt"), renamed = path("renamed.txt");
    platform::FileEventRecording recording;
    int error = 0;
    platform::FileType type{};
    const int fd = platform::OpenFile(file, platform::Access::AppendOrCreate, &error, &type);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(platform::WriteAll(fd, "x", 1), 0);
    ASSERT_EQ(platform::DataSync(fd), 0);
    ASSERT_EQ(platform::Close(fd), 0);
    ASSERT_EQ(platform::SyncFolderOf(file), 0);
    ASSERT_EQ(platform::Rename(file, renamed), 0);
    ASSERT_EQ(platform::Remove(renamed), 0);
    ASSERT_EQ(platform::SyncFolderOf(renamed), 0);
    const Calls calls = platform::RecordedSystemCalls();
    const Events events = recording.Events();
    EXPECT_EQ(CountCalls(calls, Kind::DataSynced, file), 1) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::FolderSynced, dirPath()), 2) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Renamed, file, renamed), 1) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Removed, renamed), 1) << Describe(calls);
    // Each call comes just before the record notes it.
    for (const platform::SystemCall& c : calls) {
        ASSERT_LT(c.programEventsBefore, events.size()) << Describe(calls);
        EXPECT_EQ(events[c.programEventsBefore].kind, c.event.kind) << Describe(events) << Describe(calls);
    }
    EXPECT_TRUE(SystemProblems(events, calls, {file, renamed}).isEmpty())
        << SystemProblems(events, calls, {file, renamed}).join('\n').toStdString();
}

TEST_F(SystemCallsTest, QtsOwnCallsAreSeenToo) {
    const QString saved = path("saved.txt"), moved = path("moved.txt");
    platform::FileEventRecording recording;
    {
        QSaveFile save(saved);
        ASSERT_TRUE(save.open(QIODevice::WriteOnly));
        save.write("saved\r\n");
        ASSERT_TRUE(save.commit());
    }
    ASSERT_TRUE(QFile::rename(saved, moved));
    ASSERT_TRUE(QFile::remove(moved));
    const Calls calls = platform::RecordedSystemCalls();
    // QSaveFile syncs its new file and renames it over the name (or links an unnamed one there).
    int syncs = 0;
    for (const platform::SystemCall& c : calls) syncs += c.event.kind == Kind::DataSynced ? 1 : 0;
    EXPECT_GE(syncs, 1) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Created, saved) + CountCalls(calls, Kind::Renamed, {}, saved), 1)
        << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Renamed, saved, moved), 1) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Removed, moved), 1) << Describe(calls);
    // None of them synced the folder: the checks say so for files of the journal's.
    const QStringList problems = SystemProblems(recording.Events(), calls, {saved, moved});
    EXPECT_EQ(problems.size(), 3) << problems.join('\n').toStdString();
}

TEST_F(SystemCallsTest, NothingIsSeenWhileTheRecordIsOff) {
    { platform::FileEventRecording recording; }
    QFile file(path("off.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(platform::SyncFolderOf(file.fileName()), 0);
    ASSERT_TRUE(QFile::remove(file.fileName()));
    EXPECT_TRUE(platform::RecordedSystemCalls().empty()) << Describe(platform::RecordedSystemCalls());
}

// The watching functions hand back the C library's result and errno as they were: a failed call
// is not noted (a sync of what has nothing to sync counts as asked).
TEST_F(SystemCallsTest, AFailedCallKeepsItsResultAndErrorAndIsNotNoted) {
#ifdef Q_OS_LINUX
    platform::FileEventRecording recording;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    errno = 0;
    EXPECT_EQ(::fsync(ends[0]), -1);
    EXPECT_EQ(errno, EINVAL);
    ::close(ends[0]);
    ::close(ends[1]);
    const QByteArray missing = QFile::encodeName(path("missing.txt"));
    const QByteArray other = QFile::encodeName(path("other.txt"));
    errno = 0;
    EXPECT_EQ(::rename(missing.constData(), other.constData()), -1);
    EXPECT_EQ(errno, ENOENT);
    errno = 0;
    EXPECT_EQ(::unlink(missing.constData()), -1);
    EXPECT_EQ(errno, ENOENT);
    const Calls calls = platform::RecordedSystemCalls();
    EXPECT_EQ(CountCalls(calls, Kind::DataSynced, {}), 1) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Renamed, {}), 0) << Describe(calls);
    EXPECT_EQ(CountCalls(calls, Kind::Removed, {}), 0) << Describe(calls);
#endif
}

// A record that notes a sync the system was never asked for, as a folder sync that makes no call
// would leave it.
TEST_F(SystemCallsTest, ASyncNotedWithoutACallIsFound) {
    const QString file = path("noted.txt");
    platform::FileEventRecording recording;
    platform::NoteFolderSynced(file, 0);
    const QStringList problems = SystemProblems(recording.Events(), platform::RecordedSystemCalls(), {file});
    EXPECT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems.join(u'\n').contains(QStringLiteral("folder synced"))) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems.join(u'\n').contains(QStringLiteral("the system was not asked")))
        << problems.join(u'\n').toStdString();
}

}  // namespace
