// A program over the core posts in a loop and is killed at random moments (SIGKILL; on Windows
// TerminateProcess, which ends it as abruptly), also
// while it marks the queue, saves the settings or "uploads"; after every kill the journal files
// hold whole records only, every acknowledged post is in the history and in the queue (or was
// uploaded), the counter never goes back, and the next start leaves no temporary file. Half the
// kills aim at a rewrite (the driver says when one begins), and a minimum of them must land in
// one. The seed is printed first; VAKTO_CRASH_SEED=N runs the same schedule of kills again.
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

namespace {

QStringList Lines(const QString& path) {
    const QByteArray bytes = ReadBytes(path);
    QStringList lines;
    if (bytes.isEmpty()) return lines;
    EXPECT_TRUE(bytes.endsWith("\r\n")) << path.toStdString() << " ends inside a line";
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty()) continue;
        EXPECT_TRUE(line.endsWith('\r')) << path.toStdString() << ": " << line.toStdString();
        lines << QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
    }
    return lines;
}

// The leftovers of a rewrite: the program's prefix, the file's name, "." and six letters or
// digits.
QStringList TemporaryFiles(const QString& dir) {
    const QRegularExpression pattern(
        R"(^\.vakto-tmp-(vakto\.ini|VaktoHistory\.txt|VaktoOutgoing\.txt)\.[A-Za-z0-9]{6}$)");
    QStringList found;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        if (pattern.match(name).hasMatch()) found << name;
    return found;
}

// Runs in memory (/dev/shm) where there is one: a kill tests what the process leaves, which is
// the same in memory as on a disk, and many more posts fit in the few seconds the test takes.
class CrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QDir(QStringLiteral("/dev/shm")).exists())
            dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vakto-crash-XXXXXX"));
        if (!dir_ || !dir_->isValid()) dir_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(dir_->isValid());
    }
    QString dirPath() const { return dir_->path(); }
    QString path(const QString& name) const { return dir_->filePath(name); }

    // Starts the driver and returns the counter it reports at start; -1 when it did not start.
    // Under Wine, on a loaded machine, a process now and then ends at once with an error status
    // and not a word, before its main ran (the journal is not touched): that launch is tried
    // again, up to three times, and said so.
    int Start(QProcess& driver, const QString& tag, const char* mode) {
        driver.setWorkingDirectory(dirPath());
        for (int launch = 1; launch <= 3; ++launch) {
            driver.start(QStringLiteral(VAKTO_JOURNAL_DRIVER), {path("vakto.ini"), tag, QString::fromLatin1(mode)});
            if (!driver.waitForStarted(5000)) return -1;
            while (!driver.canReadLine())
                if (!driver.waitForReadyRead(5000)) break;
            if (driver.canReadLine()) {
                const QByteArray line = driver.readLine().trimmed();
                if (!line.startsWith("start ")) return -1;
                return line.mid(6).toInt();
            }
#ifdef Q_OS_WIN
            const bool silent = driver.state() == QProcess::NotRunning && driver.exitCode() != 0 &&
                                driver.readAllStandardOutput().isEmpty() && driver.readAllStandardError().isEmpty();
            if (!silent) return -1;
            std::printf("[ crash ] the driver ended at once without a word (exit status %d): launch %d of 3\n",
                        driver.exitCode(), launch);
            std::fflush(stdout);
#else
            return -1;
#endif
        }
        return -1;
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The seed of the kills: VAKTO_CRASH_SEED when it is set, else a new one.
unsigned CrashSeed() {
    const QByteArray given = qgetenv("VAKTO_CRASH_SEED");
    bool ok = false;
    const unsigned seed = given.toUInt(&ok);
    return ok ? seed : std::random_device{}();
}

// Reads what the driver says until pred is true of the last whole line; false when the driver
// ended first.
bool ReadUntil(QProcess& driver, QByteArray& output, const std::function<bool(const QByteArray&)>& pred) {
    for (;;) {
        while (driver.canReadLine()) {
            const QByteArray line = driver.readLine();
            output += line;
            if (pred(line.trimmed())) return true;
        }
        if (!driver.waitForReadyRead(5000)) return false;
    }
}

TEST_F(CrashTest, KillsAtRandomMomentsLoseNoAcknowledgedPostAndTearNoLine) {
    const unsigned seed = CrashSeed();
    std::printf("[ crash ] seed %u (VAKTO_CRASH_SEED=%u runs these kills again)\n", seed, seed);
    std::fflush(stdout);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // At least this many runs, and then more until enough kills landed in a rewrite (seen by the
    // new file it leaves), up to the most: a machine on which they cannot be hit fails.
    constexpr int LeastRuns = 100;
#ifdef Q_OS_WIN
    // Under Wine a kill reaches the driver later after its word than a signal does on Linux, and
    // each run costs a process start of about 0.15 s: about one aimed kill in a hundred lands in
    // the rewrite there.
    constexpr int MostRuns = 700;
    constexpr int LeastRewriteKills = 3;
#else
    constexpr int MostRuns = 1000;
    constexpr int LeastRewriteKills = 10;
#endif
    const QRegularExpression historyLine(R"(^1;[12];[01];r\d+p\d+;\d{4}$)");
    const QRegularExpression queueLine(R"(^1;[12];[01];r\d+p\d+$)");

    QSet<QString> acknowledged;
    int highestCount = 0;
    int killsWithTemporaryFile = 0;
    int totalAcks = 0;
    int runs = 0;
    for (int run = 0; run < MostRuns && (run < LeastRuns || killsWithTemporaryFile < LeastRewriteKills); ++run) {
        ++runs;
        SCOPED_TRACE("run " + std::to_string(run));
        // The whole schedule of a run comes from the seed, drawn before the driver starts.
        const bool aimAtRewrite = run % 2 == 1;
        const int waitMs = std::uniform_int_distribution<int>(0, 20)(random);
        const int rewrite = std::uniform_int_distribution<int>(1, 4)(random);
        const int afterUs = std::uniform_int_distribution<int>(0, 60)(random);
        QProcess driver;
        const int start = Start(driver, QStringLiteral("r%1").arg(run), "post");
        ASSERT_GE(start, 0) << driver.readAllStandardError().toStdString();
        EXPECT_GE(start, highestCount) << "the counter went back";

        QByteArray output;
        if (aimAtRewrite) {
            // Just after the driver said that its rewrite-th save of the settings or removal of
            // what went up begins (a marking rewrites nothing when the queue is marked already).
            int begun = 0;
            ReadUntil(driver, output, [&](const QByteArray& line) {
                return (line == "begin save" || line == "begin remove") && ++begun == rewrite;
            });
            // The kill's moment within the rewrite, drawn from the seed: part of the scenario,
            // not a wait for anything, and too short for a sleep.
            QElapsedTimer moment;
            moment.start();
            while (moment.nsecsElapsed() < afterUs * 1000LL) {}
        } else {
            // Somewhere between at once and a few posts later: a random moment for the kill,
            // part of the scenario, not a wait for anything.
            driver.waitForFinished(waitMs);
        }
        driver.kill();
        driver.waitForFinished(5000);
        output += driver.readAllStandardOutput();
        const QByteArray errors = driver.readAllStandardError();
        ASSERT_TRUE(errors.isEmpty()) << errors.toStdString();
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "ack") continue;  // the last one may be cut off
            acknowledged.insert(QString::fromLatin1(parts[1]));
            highestCount = std::max(highestCount, parts[2].toInt());
            ++totalAcks;
        }
        if (!TemporaryFiles(dirPath()).isEmpty()) ++killsWithTemporaryFile;

        QSet<QString> inHistory, queuedOrUploaded;
        for (const QString& line : Lines(path("VaktoHistory.txt"))) {
            ASSERT_TRUE(historyLine.match(line).hasMatch()) << "torn history line: " << line.toStdString();
            inHistory.insert(line.section(u';', 3, 3));
        }
        for (const QString& file : {QStringLiteral("VaktoOutgoing.txt"), QStringLiteral("Server.txt")}) {
            for (const QString& line : Lines(path(file))) {
                ASSERT_TRUE(queueLine.match(line).hasMatch()) << "torn line in " << file.toStdString() << ": " << line.toStdString();
                queuedOrUploaded.insert(line.section(u';', 3, 3));
            }
        }
        for (const QString& text : acknowledged) {
            ASSERT_TRUE(inHistory.contains(text)) << text.toStdString() << " acknowledged but not in the history";
            ASSERT_TRUE(queuedOrUploaded.contains(text)) << text.toStdString() << " acknowledged but neither queued nor uploaded";
        }
    }
    // The next start clears what a killed rewrite left, and reads a counter that did not go back.
    QProcess last;
    const int start = Start(last, QStringLiteral("end"), "start");
    ASSERT_TRUE(last.waitForFinished(5000));
    EXPECT_GE(start, highestCount);
    EXPECT_EQ(TemporaryFiles(dirPath()), QStringList());
    EXPECT_GT(totalAcks, 100) << "the driver hardly posted: the kills tested little";
    std::printf("[ crash ] %d acknowledged posts in %d runs; %d kills left a temporary file\n", totalAcks, runs,
                killsWithTemporaryFile);
    EXPECT_GE(killsWithTemporaryFile, LeastRewriteKills) << "too few kills landed in a rewrite: they tested little";
}

}  // namespace
