#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// The program itself as the operator starts it, for the tests that only a running process can
// answer (signals, a second copy, the process's own limits); on Windows too, where a copy that
// runs is ended with TerminateProcess (Process().kill()). The program is copied into a folder
// of its own first, so that its settings file (kept beside it) is the test's and not the build
// tree's. It runs on the offscreen platform with the password in its environment.
class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // The settings file the copy reads and writes.
    QString SettingsPath() const;
    // Starts the copy in workingFolder (its journal folder) with the arguments; false when it did
    // not start.
    bool Start(const QString& workingFolder, const QStringList& arguments = {QStringLiteral("--call"),
                                                                             QStringLiteral("XX9ABC")},
               const QProcessEnvironment& extra = {});
    qint64 Pid() const;
#ifndef Q_OS_WIN
    // Sends the signal to the running copy.
    void Signal(int number);
#endif
    // Waits at most ms for the copy to end; false when it still runs.
    bool WaitForEnd(int ms);
    // Waits at most ms until condition holds, running the event loop meanwhile.
    static bool WaitFor(const std::function<bool()>& condition, int ms);
    // What the copy wrote on its standard error so far.
    QString ErrorOutput();
    QProcess& Process() { return process_; }

private:
    QTemporaryDir home_;
    QProcess process_;
    QString stderr_;
};
