// Benchmark: loading the history journal into the main window's journal view.
//
// For histories of 1,000, 10,000 and 100,000 records it times LoadHistory on a real window
// (offscreen platform unless another one is set) and prints the times and the ratio 100k/10k
// (goal: at most 12, i.e. close to linear). Then it times the start to a shown window — window
// built, StartUp run, window shown and painted — with 100,000 records against an empty history
// once inside this process (fonts and styles already loaded; for comparison) and once as a
// fresh process each time (program start to the first painted window, as the operator sees it;
// goal: at most 2.0). Last, a history of 64 MiB that holds no line break at all (a damaged or
// foreign file) against the same size with a line break every 100 bytes, each loaded into a shown
// and painted window: the load must stay linear in the file's size whatever its lines (goal: at
// most 1.5). Prints figures only; it is not a test.
#include "app/MainWindow.h"
#include "common/StationState.h"
#include "records/RecordLine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using vakto::MainWindow;

namespace {

// A history of n records the way a DX-pedition fills it: mostly blog lines and contacts, now and
// then a special message, an information line or a refresh command.
QByteArray MakeHistory(int n) {
    QByteArray bytes;
    bytes.reserve(n * 48);
    for (int i = 0; i < n; ++i) {
        const QByteArray time = QByteArray::number(1000 + i % 1400).rightJustified(4, '0');
        const QByteArray flag = (i % 3 == 0) ? "0" : "1";
        switch (i % 20) {
        case 0:
            bytes += "1;0;2;QX7K, JO01AB, 2024-01-01 to 2024-01-31;" + time;
            break;
        case 1:
            bytes += "1;0;3;180;" + time;
            break;
        case 2:
            bytes += "1;3;" + flag + ";Now QRV on 6 m for the first time;" + time;
            break;
        default:
            if (i % 2 == 0)
                bytes += "1;1;" + flag + ";Good conditions on 2 m, record " + QByteArray::number(i) +
                         ";" + time;
            else
                bytes += "1;2;" + flag + ";0115 1234-1240 XX" + QByteArray::number(i % 10) +
                         "ABC 59 57 SSB 144 MHz JO01AB ;" + time;
        }
        bytes += "\r\n";
    }
    return bytes;
}

// size bytes of history: records of 100 bytes each (98 and CR LF), or, with lineBreaks false,
// one run of text with no line break anywhere.
QByteArray MakeSizedHistory(qsizetype size, bool lineBreaks) {
    QByteArray bytes;
    bytes.reserve(size);
    if (!lineBreaks) {
        bytes = "1;1;0;";
        const QByteArray words = "Tropo is opening up on 144 and 432 MHz tonight ";
        while (bytes.size() + words.size() <= size - 5) bytes += words;
        bytes += QByteArray(size - 5 - bytes.size(), 'x');
        bytes += ";1405";
        return bytes;
    }
    for (int i = 0; bytes.size() + 100 <= size; ++i) {
        QByteArray line = "1;1;0;Tropo is opening up on 144 and 432 MHz tonight, record " + QByteArray::number(i);
        line += QByteArray(93 - line.size(), '.');
        line += ";1405\r\n";
        bytes += line;
    }
    return bytes;
}

struct Workspace {
    QTemporaryDir dir;
    vakto::Journal journal{dir.path()};
    explicit Workspace(int records) {
        if (records > 0) Write(MakeHistory(records));
    }
    explicit Workspace(const QByteArray& history) { Write(history); }
    void Write(const QByteArray& history) {
        QFile file(journal.HistoryFile());
        file.open(QIODevice::WriteOnly);
        file.write(history);
    }
    QString SettingsPath() const { return dir.filePath(QStringLiteral("vakto.ini")); }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// LoadHistory alone on a built window, in milliseconds (the median of a few runs).
double TimeLoadHistory(int records, int runs) {
    Workspace work(records);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        vakto::StationState state;
        state.StationCall = QStringLiteral("QX7K");
        MainWindow window(state, work.SettingsPath(), work.journal);
        QElapsedTimer timer;
        timer.start();
        window.LoadHistory();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

// Window built, started up, shown and painted, in milliseconds (the median of a few runs).
double TimeStartToShown(Workspace& work, int runs);
double TimeStartToShown(int records, int runs) {
    Workspace work(records);
    return TimeStartToShown(work, runs);
}

double TimeStartToShown(Workspace& work, int runs) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(work.SettingsPath());
        vakto::StationState state;
        state.StationCall = QStringLiteral("QX7K");
        QElapsedTimer timer;
        timer.start();
        MainWindow window(state, work.SettingsPath(), work.journal);
        window.StartUp();
        window.show();
        QApplication::processEvents();
        window.repaint();
        times.push_back(timer.nsecsElapsed() / 1e6);
        window.hide();
        QApplication::processEvents();
    }
    return Median(times);
}

// A fresh process that builds and shows the window, which starts up and is painted, in the
// current directory, then exits: its wall time from launch to exit, in milliseconds (the median
// of a few runs).
double TimeProcessStart(int records, int runs) {
    Workspace work(records);
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QFile::remove(work.SettingsPath());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setWorkingDirectory(work.dir.path());
        QElapsedTimer timer;
        timer.start();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--child"), work.SettingsPath()});
        child.waitForFinished(120000);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

int ChildRun(int argc, char** argv) {
    QApplication app(argc, argv);
    vakto::StationState state;
    state.StationCall = QStringLiteral("QX7K");
    // As the program does: the journal in the folder it was started in.
    MainWindow window(state, QString::fromLocal8Bit(argv[2]), vakto::Journal(QStringLiteral(".")));
    // The program's own order: the window is shown and starts up from the event loop on its
    // first activation; the run ends once the started window has been painted.
    window.show();
    // The caption names the station once the start-up has run.
    const QString builtCaption = window.windowTitle();
    while (window.windowTitle() == builtCaption)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    window.repaint();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0) return ChildRun(argc, argv);
    QApplication app(argc, argv);

    // Warm up fonts, styles and the file cache.
    TimeLoadHistory(1000, 1);
    TimeStartToShown(0, 1);

    std::printf("LoadHistory into the journal view (median of runs):\n");
    const int sizes[] = {1000, 10000, 100000};
    double times[3] = {};
    for (int i = 0; i < 3; ++i) {
        times[i] = TimeLoadHistory(sizes[i], sizes[i] >= 100000 ? 3 : 5);
        std::printf("  %7d records: %9.2f ms  (%.2f us/record)\n", sizes[i], times[i],
                    times[i] * 1000.0 / sizes[i]);
    }
    const double ratio = times[2] / times[1];
    std::printf("  ratio 100k/10k: %.2f (goal at most 12)\n", ratio);

    const double empty = TimeStartToShown(0, 5);
    const double full = TimeStartToShown(100000, 3);
    std::printf("Start to a shown window inside this process (no process start; for comparison):\n");
    std::printf("  empty history:    %9.2f ms\n", empty);
    std::printf("  100,000 records:  %9.2f ms\n", full);
    std::printf("  ratio: %.2f (the goal is the program's start, below)\n", full / empty);

    const double emptyProcess = TimeProcessStart(0, 5);
    const double fullProcess = TimeProcessStart(100000, 3);
    std::printf("Program start to a shown window (a fresh process each run):\n");
    std::printf("  empty history:    %9.2f ms\n", emptyProcess);
    std::printf("  100,000 records:  %9.2f ms\n", fullProcess);
    std::printf("  ratio: %.2f (goal at most 2.0)\n", fullProcess / emptyProcess);

    constexpr qsizetype Size = 64 * 1024 * 1024;
    std::vector<double> unbroken, broken;
    {
        Workspace lines(MakeSizedHistory(Size, true));
        Workspace oneLine(MakeSizedHistory(Size, false));
        // Turn by turn, so that both see the same machine.
        for (int run = 0; run < 3; ++run) {
            broken.push_back(TimeStartToShown(lines, 1));
            unbroken.push_back(TimeStartToShown(oneLine, 1));
        }
    }
    const double withBreaks = Median(broken);
    const double withoutBreaks = Median(unbroken);
    std::printf("A 64 MiB history into a started, shown and painted window (in this process):\n");
    std::printf("  a line break every 100 bytes: %9.2f ms\n", withBreaks);
    std::printf("  no line break at all:         %9.2f ms\n", withoutBreaks);
    std::printf("  ratio: %.2f (goal at most 1.5)\n", withoutBreaks / withBreaks);
    return 0;
}
