// Benchmark: the local part of one post — history line (synced), journal view, queue line
// (synced), counter and status panel — while not connected, on a shown window (offscreen
// platform unless another one is set). Each post is followed by the paint the operator would
// see. It prints:
//  - the time per post with 100,000 records shown against an empty history (goal: at most 1.5),
//    the two windows posting batch by batch in turn;
//  - the post against its physical floor, measured side by side, post by post: the same two
//    lines appended to two files in the same folder, each followed by fdatasync (goal: at most
//    1.3);
//  - what saving the counter to the settings file after every post would add (a rewrite of the
//    settings file: new file, fdatasync, rename, folder sync), the way of keeping the counter
//    that was not taken.
// Prints figures only; it is not a test.
#include "PostHistory.h"
#include "app/MainWindow.h"
#include "common/AnsiText.h"
#include "common/StationState.h"
#include "records/RecordLine.h"
#include "records/Poster.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#include <vector>

using vakto::MainWindow;

namespace {

struct Result {
    double perPostUs;    // post with paint
    double floorUs;      // two appends with fdatasync each
    double settingsUs;   // the settings file rewritten with the new counter
    double paintUs;      // of perPostUs: the paint after the post
};

// The physical floor of a post: the same two lines appended to two files of the folder, each
// followed by fdatasync, as little as any durable post can do.
void AppendAndSync(const QString& path, const QByteArray& line) {
#ifdef Q_OS_WIN
    // Windows: an append opened by name, then FlushFileBuffers.
    const HANDLE file = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                      FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!::WriteFile(file, line.constData(), static_cast<DWORD>(line.size()), &written, nullptr)) std::perror("write");
    ::FlushFileBuffers(file);
    ::CloseHandle(file);
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (::write(fd, line.constData(), static_cast<size_t>(line.size())) != line.size()) std::perror("write");
    ::fdatasync(fd);
    ::close(fd);
#endif
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One window with its own folder and history, posting in batches. Post, floor and settings save
// alternate post by post, so that all three see the same disk, and take turns at coming first.
class PostBench {
public:
    explicit PostBench(int records)
        : journal_(dir_.path()),
          settingsPath_(dir_.filePath(QStringLiteral("vakto.ini"))),
          floorHistory_(dir_.filePath(QStringLiteral("FloorHistory.txt"))),
          floorQueue_(dir_.filePath(QStringLiteral("FloorOutgoing.txt"))) {
        if (records > 0) {
            QFile file(journal_.HistoryFile());
            file.open(QIODevice::WriteOnly);
            file.write(MakeHistory(records));
        }
        state_.StationCall = QStringLiteral("QX7K");
        window_ = std::make_unique<MainWindow>(state_, settingsPath_, journal_);
        window_->StartUp();
        window_->show();
        QApplication::processEvents();
        window_->repaint();
    }

    // One batch of posts; its means per post are kept.
    void RunBatch(int posts) {
        qint64 post = 0, floor = 0, settings = 0, paint = 0;
        QElapsedTimer timer;
        for (int i = 0; i < posts; ++i) {
            const QString text = QStringLiteral("Benchmark line %1 with a few words").arg(posted_++);
            const auto timePost = [&] {
                timer.start();
                // The window's own Send path: the blog is the target, and it is not connected.
                window_->StationSession().Send(text, {});
                const qint64 stored = timer.nsecsElapsed();
                // The paint the operator sees: the event loop paints what the post changed.
                QApplication::processEvents();
                const qint64 all = timer.nsecsElapsed();
                post += all;
                paint += all - stored;
            };
            const auto timeFloor = [&] {
                const QString record = vakto::RecordText(vakto::Record::Message(vakto::RecordKind::Blog, text), false);
                const QByteArray historyLine =
                    vakto::ToAnsi(vakto::HistoryLine(record, QStringLiteral("1405"))) + "\r\n";
                const QByteArray queueLine = vakto::ToAnsi(vakto::QueueLine(record)) + "\r\n";
                timer.start();
                AppendAndSync(floorHistory_, historyLine);
                AppendAndSync(floorQueue_, queueLine);
                floor += timer.nsecsElapsed();
            };
            const auto timeSettings = [&] {
                timer.start();
                vakto::ProfileFile ini(settingsPath_);
                ini.WriteInteger(vakto::SettingsSection, QStringLiteral("MsgCount"), state_.MsgCount);
                ini.Close();
                settings += timer.nsecsElapsed();
            };
            // The three take turns at coming first: a sync leaves the disk busier for what
            // follows it (the settings save's rename and folder sync most of all), and each
            // should pay that as often as the others.
            switch (i % 3) {
                case 0: timePost(); timeFloor(); timeSettings(); break;
                case 1: timeFloor(); timeSettings(); timePost(); break;
                default: timeSettings(); timePost(); timeFloor(); break;
            }
        }
        postTimes_.push_back(post / 1e3 / posts);
        floorTimes_.push_back(floor / 1e3 / posts);
        settingsTimes_.push_back(settings / 1e3 / posts);
        paintTimes_.push_back(paint / 1e3 / posts);
        // Each batch starts from an empty queue, as after an upload.
        QFile::remove(journal_.OutgoingQueue());
        QFile::remove(floorQueue_);
    }

    void ForgetBatches() {
        postTimes_.clear();
        floorTimes_.clear();
        settingsTimes_.clear();
        paintTimes_.clear();
    }

    // The median batch of each figure.
    Result Figures() const {
        return {Median(postTimes_), Median(floorTimes_), Median(settingsTimes_), Median(paintTimes_)};
    }

private:
    QTemporaryDir dir_;
    const vakto::Journal journal_;
    const QString settingsPath_;
    const QString floorHistory_;
    const QString floorQueue_;
    vakto::StationState state_;
    std::unique_ptr<MainWindow> window_;
    int posted_ = 0;
    std::vector<double> postTimes_, floorTimes_, settingsTimes_, paintTimes_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int batches = 7;
    const int postsPerBatch = 100;
    // The two windows take turns, batch by batch: the disk, whose syncs vary a great deal from
    // minute to minute on a shared machine, is then the same for both.
    PostBench emptyBench(0);
    PostBench fullBench(100000);
    emptyBench.RunBatch(20);  // warm up
    fullBench.RunBatch(20);
    PostBench* const benches[] = {&emptyBench, &fullBench};
    for (PostBench* bench : benches) bench->ForgetBatches();
    for (int batch = 0; batch < batches; ++batch)
        for (PostBench* bench : benches) bench->RunBatch(postsPerBatch);
    const Result empty = emptyBench.Figures();
    const Result full = fullBench.Figures();
    std::printf("Local part of one post while not connected, with paint (%d batches of %d posts, "
                "the two windows in turn; median batch):\n",
                batches, postsPerBatch);
    std::printf("  empty history:    %9.1f us/post\n", empty.perPostUs);
    std::printf("  100,000 records:  %9.1f us/post\n", full.perPostUs);
    std::printf("  ratio: %.2f (goal at most 1.5)\n", full.perPostUs / empty.perPostUs);
    std::printf("  of which the paint: %.1f us (empty), %.1f us (100,000)\n", empty.paintUs, full.paintUs);
    std::printf("Against its physical floor (two appends, each with fdatasync, same folder):\n");
    std::printf("  empty history:    post %9.1f us, floor %9.1f us, ratio %.2f (goal at most 1.3)\n",
                empty.perPostUs, empty.floorUs, empty.perPostUs / empty.floorUs);
    std::printf("  100,000 records:  post %9.1f us, floor %9.1f us, ratio %.2f (goal at most 1.3)\n",
                full.perPostUs, full.floorUs, full.perPostUs / full.floorUs);
    std::printf("  the post's cost beyond the floor: %.1f us (empty), %.1f us (100,000)\n",
                empty.perPostUs - empty.floorUs, full.perPostUs - full.floorUs);
    std::printf("Saving the counter to the settings file after each post (not done) would add:\n");
    std::printf("  %9.1f us/post, a post would cost %.2f times as much\n", empty.settingsUs,
                (empty.perPostUs + empty.settingsUs) / empty.perPostUs);
    return 0;
}
