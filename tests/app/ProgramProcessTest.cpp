// What only the running program can show: its own limits (one copy per journal folder:
// ProgramCopiesTest.cpp; a lock left by a crash: tests/records/JournalLockTest.cpp).
#include "ContactSender.h"
#include "ProgramRun.h"
#include "TempDir.h"

#include "platform/Platform.h"
#include "common/TextFile.h"
#include "records/JournalLock.h"
#include "intake/PendingContactsFile.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QElapsedTimer>
#include <QSet>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vakto;

namespace {

class ProgramProcess : public InTempDir {};

// The "Max core file size" line of /proc/PID/limits: its soft and hard values.
QString CoreLimitOf(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return QString::fromLatin1(line.mid(26)).simplified().section(u' ', 0, 1);
    return {};
}

TEST_F(ProgramProcess, TheRunningProgramMakesNoCoreFile) {
    ProgramRun program;
    ASSERT_TRUE(program.Start(dirPath())) << program.ErrorOutput().toStdString();
    // The limit is set first thing; once the window runs (its lock is there) it has long been.
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return QFile::exists(path(JournalLock::FileName)); }, 20000))
        << program.ErrorOutput().toStdString();
    EXPECT_EQ(CoreLimitOf(program.Pid()), "0 0");
    program.Signal(SIGTERM);
    EXPECT_TRUE(program.WaitForEnd(10000));
}

TEST_F(ProgramProcess, HardeningTurnsOffCoreFilesAndTracing) {
    // In a child of its own, so that the test process keeps its limits.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::HardenProcess();
        rlimit core{};
        ::getrlimit(RLIMIT_CORE, &core);
        const bool ok = core.rlim_cur == 0 && core.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE) == 0 &&
                        std::signal(SIGXFSZ, SIG_DFL) == SIG_IGN;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(ProgramProcess, AFifoInTheLocksPlaceIsNoLockAndIsLeftAlone) {
    // Reading it would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(JournalLock::FileName)).constData(), 0600), 0);
    JournalLock lock(dirPath());
    EXPECT_EQ(lock.TryLock(), JournalLock::Result::NotPossible);
    EXPECT_EQ(platform::TypeOf(path(JournalLock::FileName)), platform::FileType::Fifo);
}

}  // namespace

namespace {

class ProgramClose : public InTempDir {
protected:
    QStringList HistoryLines() const {
        return FileExists(journal.HistoryFile()) ? ReadTextLines(journal.HistoryFile()) : QStringList{};
    }
};

}  // namespace

TEST_F(ProgramClose, ASignalWhileABoxIsOpenEndsTheProgramWithinASecond) {
    // A history that is no file: the start shows its error box and waits for the operator.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal.HistoryFile()).constData(), 0600), 0);
    ProgramRun program;
    ASSERT_TRUE(program.Start(dirPath()));
    // The first start writes the settings file, then reads the history and shows the box.
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return ReadBytes(program.SettingsPath()).contains("FontSize="); }, 20000))
        << "the start did not write the settings";
    QElapsedTimer clock;
    clock.start();
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForEnd(5000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(program.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.Process().exitCode(), 0) << program.ErrorOutput().toStdString();
}

TEST_F(ProgramClose, ABurstOfContactsAndASignalLoseNothing) {
    using namespace contactsender;
    const quint16 port = FreeUdpPort();
    ASSERT_NE(port, 0);
    ProgramRun program;
    WriteBytes(program.SettingsPath(), "[Vakto]\r\nNetworkContacts=1\r\nLoggerPort=0\r\nWinTestPort=0\r\nContactsPort=" +
                                               QByteArray::number(port) + "\r\n");
    ASSERT_TRUE(program.Start(dirPath()));
    // Listening: the port is held.
    ASSERT_TRUE(ProgramRun::WaitFor([&] {
        QUdpSocket probe;
        return !probe.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress);
    }, 20000)) << program.ErrorOutput().toStdString();

    const int n = 500;
    Sender sender;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("B%1X").arg(i)), port));
    // A few are posted, most are not yet, when the signal comes.
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return HistoryLines().size() >= 5; }, 20000));
    program.Signal(SIGTERM);
    ASSERT_TRUE(program.WaitForEnd(5000));
    EXPECT_EQ(program.Process().exitCode(), 0) << program.ErrorOutput().toStdString();
    const qsizetype postedBefore = HistoryLines().size();

    // The next start posts what was read and kept.
    ProgramRun next;
    WriteBytes(next.SettingsPath(), ReadBytes(program.SettingsPath()));
    ASSERT_TRUE(next.Start(dirPath()));
    ASSERT_TRUE(ProgramRun::WaitFor([&] { return HistoryLines().size() >= n; }, 60000))
        << HistoryLines().size() << " of " << n << " after the restart; " << postedBefore << " before it";
    next.Signal(SIGTERM);
    ASSERT_TRUE(next.WaitForEnd(5000));

    QSet<QString> calls;
    for (const QString& line : HistoryLines()) calls.insert(line.section(u' ', 2, 2));
    EXPECT_EQ(HistoryLines().size(), n) << "none doubled";
    for (int i = 0; i < n; ++i) EXPECT_TRUE(calls.contains(QStringLiteral("B%1X").arg(i))) << i;
    EXPECT_FALSE(QFile::exists(path(PendingContactsFileName)));
}
