// The order in which the journal's files reach the disk, as the record of file operations shows
// it: a post's history line and queue line are synced before the post returns (the history's
// first), a rewrite's new file is synced before it is renamed over the old one, and the folder is
// synced after a file in it was created, renamed over or removed, also when a failure takes a
// line back out.
#include "SyncOrder.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include "common/StationState.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "platform/FileEvents.h"
#include "records/Journal.h"
#include "records/Poster.h"
#include "records/RecordLine.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace vakto;
using namespace vakto::syncorder;

namespace {

class SyncOrderTest : public InTempDir {
protected:
    QStringList JournalFiles() const {
        return {journal.HistoryFile(), journal.OutgoingQueue(), journal.AdifLogFile()};
    }
    // The promises hold for the files, and the record says what it holds when they do not.
    void ExpectKept(const Events& events, const QStringList& files, const std::string& what) {
        const QStringList problems = Problems(events, files);
        EXPECT_TRUE(problems.isEmpty()) << what << ":\n"
                                        << problems.join('\n').toStdString() << "\nrecorded:\n"
                                        << Describe(events);
    }
};

TEST_F(SyncOrderTest, APostHasBothLinesOnTheDiskWhenItReturnsTheHistoryFirst) {
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "the first post makes both files" : "both files are there");
        if (!fresh) {
            WriteBytes(journal.HistoryFile(), "1;1;0;earlier;1100\r\n");
            WriteBytes(journal.OutgoingQueue(), "1;1;0;earlier\r\n");
        }
        StationState state;
        Poster poster(state, journal);
        platform::FileEventRecording recording;
        poster.Post(Record::Message(RecordKind::Blog, "Good conditions on 2 m"), false);
        const Events events = recording.Events();

        ExpectKept(events, JournalFiles(), "a post");
        const QString history = journal.HistoryFile();
        const QString queue = journal.OutgoingQueue();
        EXPECT_EQ(Count(events, Kind::Created, history), fresh ? 1 : 0) << Describe(events);
        EXPECT_EQ(Count(events, Kind::Created, queue), fresh ? 1 : 0) << Describe(events);
        const int historyWritten = Find(events, Kind::Written, history);
        const int historySynced = Find(events, Kind::DataSynced, history, historyWritten + 1);
        const int queueWritten = Find(events, Kind::Written, queue);
        const int queueSynced = Find(events, Kind::DataSynced, queue, queueWritten + 1);
        ASSERT_GE(historyWritten, 0) << Describe(events);
        ASSERT_GE(queueWritten, 0) << Describe(events);
        EXPECT_GT(historySynced, historyWritten) << Describe(events);
        EXPECT_GT(queueSynced, queueWritten) << Describe(events);
        // After a power cut the queue never holds a record that the history lacks.
        EXPECT_LT(historySynced, queueWritten) << Describe(events);
        if (fresh) {
            // The history's new name is on the disk before the queue gets its line, too.
            EXPECT_LT(Find(events, Kind::FolderSynced, dirPath(), Find(events, Kind::Created, history)), queueWritten)
                << Describe(events);
        }
        for (const QString& f : {history, queue}) QFile::remove(f);
    }
}

TEST_F(SyncOrderTest, AQueueLineThatFailsTakesTheHistoryLineBackOnTheDisk) {
    // The queue's name is a folder: the queue line cannot be written.
    ASSERT_TRUE(QDir().mkpath(journal.OutgoingQueue()));
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "the post made the history" : "the history was there");
        const QByteArray before = fresh ? QByteArray() : QByteArray("1;1;0;earlier;1100\r\n");
        if (!fresh) WriteBytes(journal.HistoryFile(), before);
        StationState state;
        Poster poster(state, journal);
        platform::FileEventRecording recording;
        EXPECT_THROW(poster.Post(Record::Message(RecordKind::Log, "OK1ABC 59 59"), false), VaktoError);
        const Events events = recording.Events();

        ExpectKept(events, {journal.HistoryFile()}, "a take-back");
        if (fresh) {
            EXPECT_FALSE(QFile::exists(journal.HistoryFile()));
            EXPECT_EQ(Count(events, Kind::Removed, journal.HistoryFile()), 1) << Describe(events);
        } else {
            EXPECT_EQ(ReadBytes(journal.HistoryFile()), before);
            EXPECT_EQ(Count(events, Kind::Truncated, journal.HistoryFile()), 1) << Describe(events);
        }
        QFile::remove(journal.HistoryFile());
    }
}

// The ways of making a write fail part-way, and a folder that refuses new files to the process,
// are the system's own; the order they are held to is not.
#ifdef Q_OS_UNIX

// Every file written from now on is cut at limit bytes (a write past it fails), until the end of
// the scope; SIGXFSZ is ignored, as the program does.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = limit;
        ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(SyncOrderTest, AnAppendThatDoesNotGoInWholeIsTakenOutOnTheDisk) {
    const QString file = path("f.txt");
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "the append made the file" : "the file was there");
        const QByteArray before = fresh ? QByteArray() : QByteArray("old line\r\n");
        if (!fresh) WriteBytes(file, before);
        platform::FileEventRecording recording;
        {
            FileSizeLimit limit(static_cast<rlim_t>(before.size() + 4));
            ASSERT_TRUE(limit.ok());
            EXPECT_THROW(AppendTextLine(file, "a line longer than the room left", true), VaktoError);
        }
        const Events events = recording.Events();
        ExpectKept(events, {file}, "a torn append");
        if (fresh) {
            EXPECT_FALSE(QFile::exists(file));
            EXPECT_EQ(Count(events, Kind::Removed, file), 1) << Describe(events);
        } else {
            EXPECT_EQ(ReadBytes(file), before);
            EXPECT_EQ(Count(events, Kind::Truncated, file), 1) << Describe(events);
        }
        QFile::remove(file);
    }
}

#else
TEST_F(SyncOrderTest, AnAppendThatDoesNotGoInWholeIsTakenOutOnTheDisk) {
    GTEST_SKIP() << "limits the file size with RLIMIT_FSIZE, which Windows does not have";
}
#endif  // Q_OS_UNIX

TEST_F(SyncOrderTest, ARewriteSyncsItsNewFileBeforeTheRenameAndTheFolderAfter) {
    ASSERT_TRUE(QDir().mkpath(path("shared")));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<void()> rewrite;
        QString replaced;  // the file the new one is renamed onto
    } const cases[] = {
        {"a file there", [&] { WriteBytes(path("f.txt"), "old\r\n"); },
         [&] { WriteTextLines(path("f.txt"), {"new"}); }, path("f.txt")},
        {"a new file", [] {}, [&] { WriteTextLines(path("f.txt"), {"new"}); }, path("f.txt")},
#ifdef Q_OS_UNIX
        {"through a link to another folder",
         [&] {
             WriteBytes(path("shared/target.txt"), "old\r\n");
             ASSERT_TRUE(QFile::link(path("shared/target.txt"), path("link.txt")));
         },
         [&] { WriteFileBytes(path("link.txt"), "new\r\n"); }, path("shared/target.txt")},
#endif
        {"the delayed marking of the queue",
         [&] {
             WriteBytes(journal.OutgoingQueue(), "1;1;1;a\r\n1;2;1;b\r\n");
             WriteBytes(journal.HistoryFile(), "1;1;1;a;1100\r\n1;2;1;b;1101\r\n");
         },
         [&] { journal.MarkQueuedDelayed(); }, journal.OutgoingQueue()},
        {"records settled as live",
         [&] {
             WriteBytes(journal.OutgoingQueue(), "1;1;0;a\r\n1;2;0;b\r\n");
             WriteBytes(journal.HistoryFile(), "1;1;0;a;1100\r\n1;2;0;b;1101\r\n");
         },
         [&] { journal.SettleLastRecords(2, 2); }, journal.OutgoingQueue()},
        {"the uploaded head of the queue removed",
         [&] { WriteBytes(journal.OutgoingQueue(), "1;1;0;a\r\n1;2;0;b\r\n"); },
         [&] { EXPECT_TRUE(journal.RemoveUploaded("1;1;0;a\r\n")); }, journal.OutgoingQueue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : Entries()) QFile::remove(path(name));
        c.prepare();
        platform::FileEventRecording recording;
        c.rewrite();
        const Events events = recording.Events();

        // The history's flag bytes are changed in place and left to the next post's sync; the
        // promises are those of the replaced file.
        ExpectKept(events, {c.replaced}, c.name);
        int renamed = -1;
        for (int i = 0; i < static_cast<int>(events.size()); ++i)
            if (events[size_t(i)].kind == Kind::Renamed && events[size_t(i)].to == Clean(c.replaced)) renamed = i;
        ASSERT_GE(renamed, 0) << Describe(events);
        const QString made = events[size_t(renamed)].path;
        EXPECT_TRUE(IsTemporaryOf(made, c.replaced)) << made.toStdString();
        const int written = Find(events, Kind::Written, made);
        const int synced = Find(events, Kind::DataSynced, made, written + 1);
        EXPECT_GE(written, 0) << Describe(events);
        EXPECT_GT(synced, written) << Describe(events);
        EXPECT_LT(synced, renamed) << Describe(events);
        EXPECT_GT(Find(events, Kind::FolderSynced, FolderOf(c.replaced), renamed + 1), renamed) << Describe(events);
        EXPECT_FALSE(QFile::exists(made));
    }
}

#ifdef Q_OS_UNIX
TEST_F(SyncOrderTest, ARewriteInPlaceIsSyncedAndSoIsTheOldTextPutBack) {
    // A folder that takes no new file (a read-only program folder) holds a writable file: it is
    // rewritten in place. The super-user may make files in any folder, so the part runs as a user
    // who may not.
    const QString folder = path("program");
    const QString file = folder + "/vakto.ini";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray old = "[Vakto]\r\nMsgCount=1\r\n";
    WriteBytes(file, old);
    unprivileged::HandOver({dirPath(), folder, file});
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    unprivileged::Run([&] {
        {
            platform::FileEventRecording recording;
            WriteTextLines(file, {"[Vakto]", "MsgCount=2"}, /*inPlaceWhenFolderReadOnly=*/true);
            const Events events = recording.Events();
            EXPECT_EQ(ReadBytes(file), QByteArray("[Vakto]\r\nMsgCount=2\r\n"));
            EXPECT_EQ(Count(events, Kind::Renamed, file), 0) << Describe(events);
            EXPECT_GE(Find(events, Kind::Written, file), 0) << Describe(events);
            ExpectKept(events, {file}, "a rewrite in place");
        }
        {
            // The new text does not go in: the old one is put back, on the disk.
            WriteBytes(file, old);
            platform::FileEventRecording recording;
            {
                FileSizeLimit limit(static_cast<rlim_t>(old.size() + 2));
                ASSERT_TRUE(limit.ok());
                EXPECT_THROW(WriteTextLines(file, {"[Vakto]", "MsgCount=2", "Host=ftp.example.org"}, true), VaktoError);
            }
            const Events events = recording.Events();
            EXPECT_EQ(ReadBytes(file), old);
            EXPECT_GE(Find(events, Kind::Truncated, file), 0) << Describe(events);
            ExpectKept(events, {file}, "an in-place rewrite put back");
        }
    });
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

#else
TEST_F(SyncOrderTest, ARewriteInPlaceIsSyncedAndSoIsTheOldTextPutBack) {
    GTEST_SKIP() << "needs a folder that refuses new files, made with POSIX permissions for an unprivileged user";
}
#endif  // Q_OS_UNIX

TEST_F(SyncOrderTest, AMarkingWithNothingToMarkWritesNothing) {
    // Every log-in and every failed upload marks the queue: one already marked is not rewritten
    // (no new file, no sync), and history flags that are 0 already are not written again.
    WriteBytes(journal.OutgoingQueue(), "1;1;0;a\r\n1;0;3;180\r\n1;3;1;special\r\n1;2;0;b\r\n");
    WriteBytes(journal.HistoryFile(), "1;1;0;a;1100\r\n1;0;3;180;1101\r\n1;3;1;special;1102\r\n1;2;0;b;1103\r\n");
    platform::FileEventRecording recording;
    journal.MarkQueuedDelayed();
    const Events events = recording.Events();
    for (const FileEvent& e : events)
        EXPECT_TRUE(e.kind != Kind::Created && e.kind != Kind::Written && e.kind != Kind::Renamed &&
                    e.kind != Kind::Truncated)
            << Describe(events);
}

TEST_F(SyncOrderTest, ARemovalSyncsTheFolderAfterIt) {
    StationState state;
    struct Case {
        const char* name;
        QString file;
        std::function<void()> remove;
    } const cases[] = {
        {"Delete outgoing", journal.OutgoingQueue(), [&] { journal.DeleteOutgoingQueue(); }},
        {"Delete history", journal.HistoryFile(), [&] { journal.DeleteHistory(state); }},
        {"Delete ADIF log", journal.AdifLogFile(), [&] { journal.DeleteAdifLog(); }},
        {"the whole queue uploaded", journal.OutgoingQueue(),
         [&] { EXPECT_TRUE(journal.RemoveUploaded("1;1;0;a\r\n")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.file, "1;1;0;a\r\n");
        platform::FileEventRecording recording;
        c.remove();
        const Events events = recording.Events();
        EXPECT_FALSE(QFile::exists(c.file));
        ExpectKept(events, {c.file}, c.name);
        const int removed = Find(events, Kind::Removed, c.file);
        ASSERT_GE(removed, 0) << Describe(events);
        EXPECT_GT(Find(events, Kind::FolderSynced, dirPath(), removed + 1), removed) << Describe(events);
    }
}

TEST_F(SyncOrderTest, LeftoversOfAnInterruptedRewriteGoWithAFolderSync) {
    const QString leftover = path(TemporaryFilePrefix + Journal::QueueName + ".Ab12cD");
    WriteBytes(leftover, "1;1;0;half\r\n");
    platform::FileEventRecording recording;
    journal.RemoveStaleTemporaryFiles();
    const Events events = recording.Events();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_GE(Find(events, Kind::FolderSynced, dirPath()), 0) << Describe(events);
}

}  // namespace
