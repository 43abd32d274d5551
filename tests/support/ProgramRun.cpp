#include "ProgramRun.h"

#include <QFile>
#include <QTest>

#ifndef Q_OS_WIN
#include <csignal>
#endif

namespace {

// The copy's name: the program's own.
#ifdef Q_OS_WIN
const QString CopyName = QStringLiteral("vakto.exe");
#else
const QString CopyName = QStringLiteral("vakto");
#endif

}  // namespace

ProgramRun::ProgramRun() {
    if (home_.isValid()) QFile::copy(QStringLiteral(VAKTO_PROGRAM), home_.filePath(CopyName));
}

ProgramRun::~ProgramRun() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

QString ProgramRun::SettingsPath() const { return home_.filePath(QStringLiteral("vakto.ini")); }

bool ProgramRun::Start(const QString& workingFolder, const QStringList& arguments,
                       const QProcessEnvironment& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VAKTO_PASSWORD"), QStringLiteral("secret"));
    env.remove(QStringLiteral("VAKTO_CALL"));
    // No keyring is asked: the password is in the environment.
    env.insert(extra);
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(workingFolder);
    process_.start(home_.filePath(CopyName), arguments);
    return process_.waitForStarted(10000);
}

qint64 ProgramRun::Pid() const { return process_.processId(); }

#ifndef Q_OS_WIN
void ProgramRun::Signal(int number) {
    if (process_.processId() > 0) ::kill(static_cast<pid_t>(process_.processId()), number);
}
#endif

bool ProgramRun::WaitForEnd(int ms) {
    if (process_.state() == QProcess::NotRunning) return true;
    return process_.waitForFinished(ms);
}

bool ProgramRun::WaitFor(const std::function<bool()>& condition, int ms) {
    return QTest::qWaitFor(condition, ms);
}

QString ProgramRun::ErrorOutput() {
    stderr_ += QString::fromLocal8Bit(process_.readAllStandardError());
    return stderr_;
}
