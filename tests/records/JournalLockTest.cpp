// The journal folder's lock: one left by a copy that crashed is taken over, one held by a running
// copy is not.
#include "TempDir.h"

#include "records/JournalLock.h"

#include <QCoreApplication>
#include <QLockFile>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

using namespace vakto;

namespace {

class JournalLockTest : public InTempDir {};

// No process of this number runs here.
bool Runs(qint64 pid) {
#ifdef Q_OS_WIN
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return false;
    ::CloseHandle(process);
    return true;
#else
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
#endif
}

TEST_F(JournalLockTest, ALockLeftByACrashIsTakenOver) {
    // The lock of a process that no longer runs, on this computer: a number above every process
    // number in use here (and, on Windows, no multiple of 4).
    const qint64 gone = 4194303;
    ASSERT_FALSE(Runs(gone));
    // Written as a lock of this computer is written (the host's name as the lock has it: on
    // Windows the computer's name, in capitals), with the gone process's number.
    QByteArray written;
    {
        QLockFile own(path(JournalLock::FileName));
        ASSERT_TRUE(own.tryLock());
        written = ReadBytes(path(JournalLock::FileName));
    }
    ASSERT_TRUE(written.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
    WriteBytes(path(JournalLock::FileName), QByteArray::number(gone) + written.mid(written.indexOf('\n')));
    JournalLock lock(dirPath());
    EXPECT_EQ(lock.TryLock(), JournalLock::Result::Locked);

    // One held by a running copy (this process) is not.
    JournalLock second(dirPath());
    EXPECT_EQ(second.TryLock(), JournalLock::Result::HeldByAnother);
}

}  // namespace
