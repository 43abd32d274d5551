// Benchmark: the local part of one post — history line, journal view, queue line, counter and
// status panel — while not connected, on a shown window (offscreen platform unless another one
// is set). It compares a window that shows 100,000 records with one that starts from an empty
// history and prints the time per post and the ratio (goal: at most 1.5). Each post is followed
// by the repaint the operator would see. Prints figures only; it is not a test.
#include "app/MainWindow.h"
#include "common/StationState.h"
#include "journal/MessageRecord.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vakto::TForm_Main;

namespace {

QByteArray MakeHistory(int n) {
    QByteArray bytes;
    bytes.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        const QByteArray time = QByteArray::number(1000 + i % 1400).rightJustified(4, '0');
        if (i % 2 == 0)
            bytes += "1;1;1;Good conditions on 2 m, record " + QByteArray::number(i) + ";" + time;
        else
            bytes += "1;2;1;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ;" + time;
        bytes += "\r\n";
    }
    return bytes;
}

struct Result {
    double perPostUs;
    double medianBatchMs;
};

// posts: total posts, in batches; returns the mean time per post over the median batch.
Result TimePosts(int records, int batches, int postsPerBatch) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    if (records > 0) {
        QFile file(vakto::HistoryFile);
        file.open(QIODevice::WriteOnly);
        file.write(MakeHistory(records));
    }
    vakto::StationState state;
    state.StationCall = QStringLiteral("QX7K");
    std::vector<double> batchTimes;
    {
        TForm_Main window(state, dir.filePath(QStringLiteral("vakto.ini")));
        window.StartUp();
        window.show();
        QApplication::processEvents();
        window.repaint();
        for (int batch = 0; batch < batches; ++batch) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < postsPerBatch; ++i) {
                window.PostingPipeline().PostMessage(
                    vakto::KindBlog, -1,
                    QStringLiteral("Benchmark line %1 with a few words").arg(batch * postsPerBatch + i));
                QApplication::processEvents();
                window.repaint();
            }
            batchTimes.push_back(timer.nsecsElapsed() / 1e6);
            // Each batch starts from an empty queue, as after an upload.
            QFile::remove(vakto::OutgoingQueue);
        }
    }
    QDir::setCurrent(previous);
    std::sort(batchTimes.begin(), batchTimes.end());
    const double median = batchTimes[batchTimes.size() / 2];
    return {median * 1000.0 / postsPerBatch, median};
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TimePosts(0, 1, 20);  // warm up

    const int batches = 7;
    const int postsPerBatch = 100;
    const Result empty = TimePosts(0, batches, postsPerBatch);
    const Result full = TimePosts(100000, batches, postsPerBatch);
    std::printf("Local part of one post while not connected (%d batches of %d posts, median "
                "batch):\n",
                batches, postsPerBatch);
    std::printf("  empty history:    %9.1f us/post\n", empty.perPostUs);
    std::printf("  100,000 records:  %9.1f us/post\n", full.perPostUs);
    std::printf("  ratio: %.2f (goal at most 1.5)\n", full.perPostUs / empty.perPostUs);
    return 0;
}
