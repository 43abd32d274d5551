// What the files meet on Windows: pipes, devices and consoles in a file's place, files held by
// other programs, folders named outside ASCII, the system's own words and the sharing that lets
// another program read a file while it is written.
#include "TempDir.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "records/JournalLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <windows.h>

using namespace vakto;

namespace {

class WindowsFilesTest : public InTempDir {};

std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// A named pipe that nobody connects to: a read of it would wait for ever.
struct WaitingPipe {
    explicit WaitingPipe(const QString& name)
        : path(QStringLiteral("\\\\.\\pipe\\") + name),
          handle(::CreateNamedPipeW(Wide(path).c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                    PIPE_TYPE_BYTE | PIPE_WAIT, 4, 4096, 4096, 0, nullptr)) {}
    ~WaitingPipe() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    QString path;
    HANDLE handle;
};

// Runs hold_file, which holds path without sharing for ms milliseconds; returns once it holds it.
std::unique_ptr<QProcess> HoldFile(const QString& path, int ms) {
    auto holder = std::make_unique<QProcess>();
    holder->start(QStringLiteral(VAKTO_HOLD_FILE), {QDir::toNativeSeparators(path), QString::number(ms)});
    EXPECT_TRUE(holder->waitForStarted(10000));
    EXPECT_TRUE(holder->waitForReadyRead(10000));
    EXPECT_EQ(holder->readAllStandardOutput().trimmed(), QByteArray("held"));
    return holder;
}

}  // namespace

TEST_F(WindowsFilesTest, APipeADeviceOrAConsoleInAFilesPlaceIsRefusedAtOnce) {
    WaitingPipe pipe(QStringLiteral("vakto-test-%1").arg(::GetCurrentProcessId()));
    ASSERT_NE(pipe.handle, INVALID_HANDLE_VALUE);
    struct Case {
        QString path;
        const char* reason;
    } cases[] = {
        {pipe.path, "Is a named pipe (FIFO), not a regular file"},
        {QStringLiteral("NUL"), "Is a device, not a regular file"},
        {QStringLiteral("\\\\.\\NUL"), "Is a device, not a regular file"},
        // Without a console Windows gives the console's input no handle: its own words then.
        {QStringLiteral("CONIN$"), nullptr},
        {path("NUL"), "Is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QElapsedTimer clock;
        clock.start();
        for (int operation = 0; operation < 3; ++operation) {
            try {
                if (operation == 0) ReadTextLines(c.path);
                if (operation == 1) AppendTextLine(c.path, QStringLiteral("a line"), true);
                if (operation == 2) OpenRegularFile(c.path, platform::Access::ReadWrite);
                ADD_FAILURE() << "operation " << operation << " must fail";
            } catch (const VaktoError& error) {
                if (c.reason != nullptr)
                    EXPECT_EQ(error.reason(), QString::fromLatin1(c.reason)) << error.message().toStdString();
                else
                    EXPECT_FALSE(error.reason().isEmpty()) << error.message().toStdString();
            }
        }
        EXPECT_LT(clock.elapsed(), 3000) << "never waited on";
    }
}

TEST_F(WindowsFilesTest, ARewriteOfAFileHeldByAnotherProgramIsTriedAgainThenFailsWithTheSystemsWords) {
    // Held for a moment: the rename is tried again and goes through.
    WriteBytes(path("VaktoOutgoing.txt"), "old\r\n");
    {
        const auto holder = HoldFile(path("VaktoOutgoing.txt"), 400);
        WriteTextLines(path("VaktoOutgoing.txt"), {QStringLiteral("new")});
        holder->waitForFinished(10000);
    }
    EXPECT_EQ(ReadBytes(path("VaktoOutgoing.txt")), QByteArray("new\r\n"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("VaktoOutgoing.txt")});

    // Held for longer than the tries last: the system's words, the old file whole, nothing left
    // beside it.
    const auto holder = HoldFile(path("VaktoOutgoing.txt"), 8000);
    QElapsedTimer clock;
    clock.start();
    try {
        WriteTextLines(path("VaktoOutgoing.txt"), {QStringLiteral("newer")});
        ADD_FAILURE() << "the rewrite must fail";
    } catch (const VaktoError& error) {
        EXPECT_TRUE(error.reason() == platform::ErrorText(ERROR_SHARING_VIOLATION) ||
                    error.reason() == platform::ErrorText(ERROR_ACCESS_DENIED))
            << error.message().toStdString();
    }
    EXPECT_GE(clock.elapsed(), 800) << "tried again for about a second";
    EXPECT_LT(clock.elapsed(), 5000);
    holder->kill();
    holder->waitForFinished(10000);
    EXPECT_EQ(ReadBytes(path("VaktoOutgoing.txt")), QByteArray("new\r\n"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("VaktoOutgoing.txt")});
}

TEST_F(WindowsFilesTest, ARemovalOfAFileHeldByAnotherProgramWaitsForItsRelease) {
    WriteBytes(path("VaktoOutgoing.txt"), "a queue\r\n");
    const auto holder = HoldFile(path("VaktoOutgoing.txt"), 400);
    DeleteFileIfExists(path("VaktoOutgoing.txt"));
    holder->waitForFinished(10000);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(WindowsFilesTest, AJournalFolderNamedOutsideAsciiWorks) {
    const QString folder = path(QStringLiteral("Jiří Dvořák"));
    ASSERT_TRUE(QDir().mkpath(folder));
    JournalLock lock(folder);
    EXPECT_EQ(lock.TryLock(), JournalLock::Result::Locked);
    const QString history = QDir(folder).filePath(QStringLiteral("VaktoHistory.txt"));
    AppendTextLine(history, QStringLiteral("1;0;0;first;0900"), true);
    AppendTextLine(history, QStringLiteral("1;0;1;second;0901"), true);
    WriteTextLines(QDir(folder).filePath(QStringLiteral("vakto.ini")), {QStringLiteral("[Vakto]"), QStringLiteral("MsgCount=2")});
    EXPECT_EQ(ReadBytes(history), QByteArray("1;0;0;first;0900\r\n1;0;1;second;0901\r\n"));
    EXPECT_EQ(ReadTextLines(QDir(folder).filePath(QStringLiteral("vakto.ini"))),
              (QStringList{QStringLiteral("[Vakto]"), QStringLiteral("MsgCount=2")}));
    EXPECT_TRUE(platform::FolderWritable(folder));
    DeleteFileIfExists(history);
    EXPECT_FALSE(QFile::exists(history));
}

TEST_F(WindowsFilesTest, AnotherProgramReadsAFileWhileItIsWritten) {
    const QString file = path("VaktoHistory.txt");
    bool created = false;
    const int fd = OpenRegularFile(file, platform::Access::AppendOrCreate, &created);
    EXPECT_TRUE(created);
    ASSERT_EQ(platform::WriteAll(fd, "a line\r\n", 8), 0);
    const HANDLE reader = ::CreateFileW(Wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << ::GetLastError();
    char bytes[16] = {};
    DWORD n = 0;
    EXPECT_TRUE(::ReadFile(reader, bytes, sizeof bytes, &n, nullptr));
    EXPECT_EQ(QByteArray(bytes, static_cast<int>(n)), QByteArray("a line\r\n"));
    ::CloseHandle(reader);
    EXPECT_EQ(platform::Close(fd), 0);
}

TEST(WindowsErrors, TheWordsAreWindowsOwn) {
    for (const int error : {ERROR_DISK_FULL, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_FILE_NOT_FOUND}) {
        const QString words = platform::ErrorText(error);
        EXPECT_FALSE(words.isEmpty());
        EXPECT_FALSE(words.startsWith(QStringLiteral("System error"))) << words.toStdString();
        EXPECT_FALSE(words.endsWith(QLatin1Char('.'))) << "the messages add their own full stop";
    }
    EXPECT_EQ(platform::ErrorText(ERROR_DISK_FULL), platform::ErrorText(112));
}
