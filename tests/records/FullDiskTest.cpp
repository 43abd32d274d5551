// A full disk for every rewrite and append: the settings save, the delayed marking of the queue
// and the history, a post, the ADIF log, and a log-in with records waiting. Two kinds of full:
// a tiny tmpfs filled to the last page (needs root and the right to mount; skipped otherwise)
// and a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored, as the program does). On Windows the
// small drive is a tmpfs too, which the test records.full_disk mounts for the test program under
// Wine and names in VAKTO_SMALL_DISK; Windows has no file-size limit. In every case
// the old file stays byte for byte, no temporary file is left, the error names the system's
// reason, and nothing is uploaded.
#include "Fakes.h"
#include "LocalLink.h"
#include "PyFtpServer.h"
#include "TempDir.h"

#include "common/StationState.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "adif/AdifLog.h"
#include "station/ContactEntry.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "records/Poster.h"
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"
#include "settings/Settings.h"

#include <QDir>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace vakto;

namespace {

enum class Full { Tmpfs, FileSizeLimit };

std::string Name(const ::testing::TestParamInfo<Full>& info) {
    return info.param == Full::Tmpfs ? "Tmpfs" : "FileSizeLimit";
}

#ifdef Q_OS_WIN
const qsizetype Page = 4096;
// The small drive's folder, where the test's own folder is made.
QString SmallDrive() { return qEnvironmentVariable("VAKTO_SMALL_DISK"); }
#else
const qsizetype Page = static_cast<qsizetype>(::sysconf(_SC_PAGESIZE));
#endif

// Lines ending with CR LF that fill exactly whole pages: on a full tmpfs not even an append
// finds room in the file's last page.
QByteArray PageSized(const QList<QByteArray>& lastLines, const QByteArray& fillerPrefix) {
    QByteArray tail;
    for (const QByteArray& line : lastLines) tail += line + "\r\n";
    const qsizetype room = Page - tail.size() - 2;
    QByteArray first = fillerPrefix;
    first += QByteArray(room - first.size(), 'x');
    return first + "\r\n" + tail;
}

class FullDiskTest : public ::testing::TestWithParam<Full> {
protected:
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
#ifdef Q_OS_WIN
        if (GetParam() == Full::FileSizeLimit) GTEST_SKIP() << "Windows has no file-size limit; the small drive covers the full disk";
        if (SmallDrive().isEmpty())
            GTEST_SKIP() << "no small drive is named (VAKTO_SMALL_DISK): the test records.full_disk runs these on one";
        ASSERT_TRUE(small_ && small_->isValid()) << SmallDrive().toStdString();
        ASSERT_TRUE(QDir().mkpath(disk_));
#else
        ASSERT_TRUE(QDir().mkpath(disk_));
        if (GetParam() == Full::Tmpfs) {
            const QByteArray where = QFile::encodeName(disk_);
            if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=512k,mode=0755") != 0) {
                GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                             << "); the file-size limit variant covers the full disk";
            }
            mounted_ = true;
        }
#endif
    }
    void TearDown() override {
        MakeRoom();
#ifndef Q_OS_WIN
        if (mounted_) ::umount2(QFile::encodeName(disk_).constData(), MNT_DETACH);
#endif
    }

    // Fills the tmpfs to its last page, or limits the size of every file written to limit bytes.
    void FillDisk(qsizetype limit) {
#ifdef Q_OS_WIN
        Q_UNUSED(limit);
        QFile filler(QString::fromLocal8Bit(Filler()));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(Page, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {}
#else
        if (GetParam() == Full::Tmpfs) {
            const int fd = ::open(Filler().constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            const QByteArray block(Page, 'f');
            while (::write(fd, block.constData(), static_cast<size_t>(block.size())) > 0) {}
            ::close(fd);
        } else {
            previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
            rlimit limited = previousLimit_;
            limited.rlim_cur = static_cast<rlim_t>(limit);
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
            limited_ = true;
        }
#endif
    }
    void MakeRoom() {
#ifdef Q_OS_WIN
        if (!disk_.isEmpty()) QFile::remove(QString::fromLocal8Bit(Filler()));
#else
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
            std::signal(SIGXFSZ, previousHandler_);
            limited_ = false;
        }
        if (!disk_.isEmpty()) ::unlink(Filler().constData());
#endif
    }
    QByteArray Filler() const { return QFile::encodeName(QDir(disk_).filePath("filler")); }
    // The system's text for this kind of full.
#ifdef Q_OS_WIN
    QString Reason() const { return SystemReason(ERROR_DISK_FULL); }
#else
    QString Reason() const { return SystemReason(GetParam() == Full::Tmpfs ? ENOSPC : EFBIG); }
#endif

    // Every file in the folder but the filler: no temporary file may be left.
    QStringList Files() const {
        QStringList names = QDir(disk_).entryList(QDir::Files | QDir::Hidden);
        names.removeAll("filler");
        return names;
    }

    QTemporaryDir base_;
#ifdef Q_OS_WIN
    // A folder of the test's own on the small drive, removed afterwards.
    std::unique_ptr<QTemporaryDir> small_{SmallDrive().isEmpty() ? nullptr
                                          : std::make_unique<QTemporaryDir>(SmallDrive() + "/vakto-XXXXXX")};
    QString disk_ = small_ ? small_->filePath("disk") : base_.filePath("disk");
#else
    QString disk_ = base_.filePath("disk");
#endif
    // The station's files on the disk that fills up.
    const Journal journal{disk_};
#ifndef Q_OS_WIN
    bool mounted_ = false;
    bool limited_ = false;
    rlimit previousLimit_{};
    void (*previousHandler_)(int) = SIG_DFL;
#endif
};

TEST_P(FullDiskTest, SettingsSaveKeepsTheOldFileAndNamesTheReason) {
    const QString settings = QDir(disk_).filePath("vakto.ini");
    StationState state;
    state.MsgCount = 5;
    state.Locator = "JO01AB";
    FakeWindow window;
    SaveSettings(settings, state, window);
    const QByteArray before = ReadBytes(settings);

    FillDisk(before.size() - 1);
    state.MsgCount = 6;
    try {
        SaveSettings(settings, state, window);
        ADD_FAILURE() << "the save must fail";
    } catch (const VaktoError& e) {
        EXPECT_EQ(e.message(), "Unable to write to " + settings + ". " + Reason());
    }
    MakeRoom();
    EXPECT_EQ(ReadBytes(settings), before);
    EXPECT_EQ(Files(), QStringList{"vakto.ini"});
}

TEST_P(FullDiskTest, MarkingKeepsQueueAndHistoryAndUploadsNothingOnLogIn) {
    const QByteArray queue = "1;1;1;waiting one\r\n1;2;1;waiting two\r\n";
    const QByteArray history = PageSized({"1;1;1;waiting one;1200", "1;2;1;waiting two;1201"}, "1;1;1;older ");
    WriteBytes(journal.OutgoingQueue(), queue);
    WriteBytes(journal.HistoryFile(), history);

    PyFtpServer server;
    ASSERT_TRUE(server.Start(base_.filePath("server"), "vakto", "pw")) << server.ErrorOutput().toStdString();
    FtpTransport transport(LocalLinkSettings(server.Port()));
    StationState state;
    state.ServerPassword = "pw";
    state.UploadBase = "xx9abc";
    state.MsgCount = 2;
    PageServerLink link(state, journal, transport);
    QStringList failures;
    QObject::connect(&link, &PageServerLink::JournalFailure, [&](const QString& m) { failures << m; });

    FillDisk(queue.size() - 1);
    try {
        journal.MarkQueuedDelayed();
        ADD_FAILURE() << "the marking must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(journal.OutgoingQueue())) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(Reason())) << e.message().toStdString();
    }
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), queue);
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);

    // The log-in marks before it uploads: a marking that failed uploads nothing, not even an
    // empty file, and leaves the connection down with the queue whole.
    link.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.Busy(); }, 20000));
    EXPECT_EQ(failures.size(), 1);
    EXPECT_EQ(link.Connected(), 0);
    EXPECT_FALSE(server.Commands().join('\n').contains("STOR")) << server.Commands().join('\n').toStdString();
    EXPECT_TRUE(QDir(server.InputDir()).isEmpty());
    MakeRoom();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), queue);
    EXPECT_EQ(ReadBytes(journal.HistoryFile()), history);
    EXPECT_EQ(Files(), (QStringList{Journal::HistoryName, Journal::QueueName}));

    // With room again the marking goes through.
    journal.MarkQueuedDelayed();
    EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), QByteArray("1;1;0;waiting one\r\n1;2;0;waiting two\r\n"));
    EXPECT_TRUE(ReadBytes(journal.HistoryFile()).endsWith("1;1;0;waiting one;1200\r\n1;2;0;waiting two;1201\r\n"));
}

TEST_P(FullDiskTest, APostWithoutRoomLeavesBothFilesAsTheyWereAndCountsNothing) {
    struct Case {
        const char* name;
        QByteArray history, queue;
        bool historyFits;  // the disk has room for the history line, not for the queue line
        RecordKind kind;
        const char* text;
    } const cases[] = {
        {"no room for the history line", PageSized({"1;1;0;earlier;1100"}, "1;1;0;older "),
         PageSized({"1;1;0;earlier"}, "1;1;0;older "), false, RecordKind::Blog, "a line that finds no room"},
        // The post is absent from both, never in the history alone.
        {"room for the history line only", "1;1;0;earlier;1100\r\n", PageSized({"1;1;0;earlier"}, "1;1;0;older "), true,
         RecordKind::Log, "OK1ABC 59 59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(journal.HistoryFile(), c.history);
        WriteBytes(journal.OutgoingQueue(), c.queue);
        StationState state;
        state.MsgCount = 9;
        Poster poster(state, journal);

        FillDisk(c.historyFits ? c.queue.size() : c.history.size());
        try {
            poster.Post(Record::Message(c.kind, c.text), false);
            ADD_FAILURE() << "the post must fail";
        } catch (const VaktoError& e) {
            const QString failed = c.historyFits ? journal.OutgoingQueue() : journal.HistoryFile();
            EXPECT_TRUE(e.message().contains(failed)) << e.message().toStdString();
            if (c.historyFits) {
                EXPECT_TRUE(e.message().contains(Reason())) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("taken back")) << e.message().toStdString();
            } else {
                EXPECT_TRUE(e.message().endsWith(Reason())) << e.message().toStdString();
            }
        }
        MakeRoom();
        EXPECT_EQ(ReadBytes(journal.HistoryFile()), c.history);
        EXPECT_EQ(ReadBytes(journal.OutgoingQueue()), c.queue);
        EXPECT_EQ(state.MsgCount, 9);
        EXPECT_EQ(Files(), (QStringList{Journal::HistoryName, Journal::QueueName}));
    }
}

TEST_P(FullDiskTest, AdifAppendKeepsTheOldLog) {
    StationState state;
    LogFields contact;
    contact.callsign = "OK1ABC";
    AppendAdifRecord(journal.AdifLogFile(), "0115", contact, state);
    // The log fills whole pages: a record is appended, not the log rewritten, and on a full tmpfs
    // not even an append finds room in the log's last page.
    QByteArray before = ReadBytes(journal.AdifLogFile());
    before += QByteArray(Page - before.size() % Page - 2, 'x') + "\r\n";
    WriteBytes(journal.AdifLogFile(), before);

    FillDisk(before.size() - 1);
    try {
        AppendAdifRecord(journal.AdifLogFile(), "0116", contact, state);
        ADD_FAILURE() << "the append must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(journal.AdifLogFile())) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(Reason())) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains("Unknown error"));
    }
    MakeRoom();
    EXPECT_EQ(ReadBytes(journal.AdifLogFile()), before);
    EXPECT_EQ(Files(), QStringList{Journal::AdifLogName});
}

INSTANTIATE_TEST_SUITE_P(BothKinds, FullDiskTest, ::testing::Values(Full::Tmpfs, Full::FileSizeLimit), Name);

}  // namespace
