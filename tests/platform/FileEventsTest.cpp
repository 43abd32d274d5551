// The record of file operations that the durability tests read: off unless switched on, in the
// order the operations ran, with each descriptor's operations named by the file it was opened on,
// and nothing recorded for an operation that failed.
#include "TempDir.h"

#include "platform/FileEvents.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vakto;
using platform::FileEvent;

namespace {

class FileEventsTest : public InTempDir {
protected:
    QString Clean(const QString& name) const { return QDir::cleanPath(QFileInfo(path(name)).absoluteFilePath()); }
    QString Folder() const { return QDir::cleanPath(QFileInfo(dirPath()).absoluteFilePath()); }

    // Creates name, writes a byte, syncs it and its folder, and closes it.
    void MakeSyncedFile(const QString& name) {
        int error = 0;
        platform::FileType type{};
        const int fd = platform::OpenFile(path(name), platform::Access::AppendOrCreate, &error, &type);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(platform::WriteAll(fd, "x", 1), 0);
        EXPECT_EQ(platform::DataSync(fd), 0);
        EXPECT_EQ(platform::SyncFolderOf(path(name)), 0);
        EXPECT_EQ(platform::Close(fd), 0);
    }
};

TEST_F(FileEventsTest, NothingIsRecordedUnlessSwitchedOn) {
    EXPECT_FALSE(platform::RecordingFileEvents());
    MakeSyncedFile("before.txt");
    {
        platform::FileEventRecording recording;
        EXPECT_TRUE(platform::RecordingFileEvents());
        EXPECT_TRUE(recording.Events().empty()) << "a start clears what an earlier run recorded";
    }
    EXPECT_FALSE(platform::RecordingFileEvents());
    MakeSyncedFile("after.txt");
    EXPECT_TRUE(platform::RecordedFileEvents().empty());
}

TEST_F(FileEventsTest, OperationsAreRecordedInOrderAndNamedByTheirFile) {
    platform::FileEventRecording recording;
    MakeSyncedFile("a.txt");
    QString temporary;
    int error = 0;
    const int fd = platform::CreateTemporary(dirPath(), "a.txt", ".t-", 0644, &temporary, &error);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::DataSync(fd), 0);
    EXPECT_EQ(platform::Close(fd), 0);
    EXPECT_EQ(platform::Rename(temporary, path("a.txt")), 0);
    EXPECT_EQ(platform::Remove(path("a.txt")), 0);

    const auto events = recording.Events();
    const QString file = Clean("a.txt");
    const QString made = QDir::cleanPath(QFileInfo(temporary).absoluteFilePath());
    using K = FileEvent::Kind;
    const std::vector<std::pair<K, QString>> expected = {
        {K::Created, file}, {K::Written, file},  {K::DataSynced, file}, {K::FolderSynced, Folder()},
        {K::Created, made}, {K::DataSynced, made}, {K::Renamed, made},  {K::Removed, file},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].kind, expected[i].first) << i;
        EXPECT_EQ(events[i].path, expected[i].second) << i;
    }
    EXPECT_EQ(events[6].to, file);
}

TEST_F(FileEventsTest, AFailedOperationIsNoEvent) {
    platform::FileEventRecording recording;
    EXPECT_NE(platform::Rename(path("missing"), path("other")), 0);
    EXPECT_NE(platform::Remove(path("missing")), 0);
    EXPECT_NE(platform::DataSync(-1), 0);
    int error = 0;
    platform::FileType type{};
    EXPECT_LT(platform::OpenFile(path("no/such/folder"), platform::Access::AppendOrCreate, &error, &type), 0);
    EXPECT_TRUE(recording.Events().empty());
}

TEST_F(FileEventsTest, AReusedDescriptorIsNamedByItsNewFile) {
    platform::FileEventRecording recording;
    MakeSyncedFile("first.txt");
    MakeSyncedFile("second.txt");
    std::vector<QString> synced;
    for (const FileEvent& e : recording.Events())
        if (e.kind == FileEvent::Kind::DataSynced) synced.push_back(e.path);
    EXPECT_EQ(synced, (std::vector<QString>{Clean("first.txt"), Clean("second.txt")}));
}

}  // namespace
