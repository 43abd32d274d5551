// Benchmark: how long the operator waits for the window while the page server is stalled.
//
// On a started window (offscreen platform unless another one is set), 1,000 lines are typed and
// sent, three times: with no network at all (disconnected, auto connect off: the reference),
// while a log-in stalls (auto connect on; the server takes the connection and never sends its
// greeting), and while a store stalls (logged in; the server answers STOR and never opens the
// data connection). For every line it times each key press until its character is in the input
// line, and Send until the record is in the history file and at the top of its column (both
// happen before Send returns). It prints the median, the 99th percentile and the worst of each,
// and the ratio of each stalled p99 to the reference's (goals: p99 at most 50 ms, and at most 1.2
// times the figure with no network). Prints figures only; it is not a test.
#include "../tests/support/ScriptedFtpServer.h"

#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "common/StationState.h"
#include "common/TextFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using vakto::MainWindow;

namespace {

constexpr int Lines = 1000;

struct Figures {
    std::vector<double> keys;   // ms a key press
    std::vector<double> sends;  // ms a Send
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
    return values[at];
}

template <class T>
T* Child(QObject& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

enum class Stall { None, LogIn, Store };

Figures Run(Stall stall) {
    QTemporaryDir dir;
    const vakto::Journal journal(dir.path());
    std::unique_ptr<ScriptedFtpServer> server;
    QByteArray settings = "[Vakto]\r\nHeight=511\r\n";
    if (stall != Stall::None) {
        server = std::make_unique<ScriptedFtpServer>(
            [stall](ScriptedFtpServer::Session& s, const std::string& verb, const std::string&) {
                if (stall == Stall::Store && verb == "STOR") {
                    s.Reply("150 Opening");  // and the data connection never comes
                    return true;
                }
                return false;
            });
        // A log-in stalls on a greeting that never ends.
        if (stall == Stall::LogIn) server->greeting = "220-the greeting never ends";
        if (!server->Start()) {
            std::printf("the stalled server did not start\n");
            return {};
        }
        settings += "Host=127.0.0.1\r\nPort=" + QByteArray::number(server->Port()) + "\r\n";
        if (stall == Stall::LogIn) settings += "AutoConnect=1\r\n";
    }
    QFile file(dir.filePath("vakto.ini"));
    file.open(QIODevice::WriteOnly);
    file.write(settings);
    file.close();

    vakto::StationState state;
    state.StationCall = QStringLiteral("XX9ABC");
    state.ServerPassword = QStringLiteral("pw");
    MainWindow window(state, dir.filePath("vakto.ini"), journal);
    window.show();
    window.StartUp();
    QApplication::processEvents();
    auto* input = Child<QLineEdit>(window, "inputEdit");
    auto* send = Child<QPushButton>(window, "sendButton");
    auto* blog = Child<vakto::JournalColumn>(window, "blogColumn");
    if (stall == Stall::Store) {
        Child<QPushButton>(window, "connectionButton")->click();
        if (!QTest::qWaitFor([&] { return state.Connected && !window.StationSession().LinkBusy(); }, 10000))
            std::fprintf(stderr, "the station did not log in to the local server; figures are without a link\n");
    }

    Figures figures;
    QElapsedTimer clock;
    for (int i = 0; i < Lines; ++i) {
        const QString line = QStringLiteral("line %1 on 2 m").arg(i);
        input->setFocus();
        for (const QChar c : line) {
            clock.start();
            QTest::keyClick(input, c.toLatin1());
            figures.keys.push_back(clock.nsecsElapsed() / 1e6);
        }
        clock.start();
        send->click();
        figures.sends.push_back(clock.nsecsElapsed() / 1e6);
        if (blog->Cell(0, 2) != line) std::printf("line %d is not at the top of its column\n", i);
        // The window's own turn of the event loop between two lines, as for the operator.
        QApplication::processEvents();
    }
    const QStringList history = vakto::ReadTextLines(journal.HistoryFile());
    if (history.size() != Lines) std::printf("the history holds %lld lines, not %d\n", qlonglong(history.size()), Lines);
    window.close();
    window.shutDown();
    return figures;
}

void Print(const char* what, const Figures& f, const Figures& reference) {
    std::printf("%s\n", what);
    std::printf("  key press: median %6.3f ms, p99 %6.3f ms, worst %7.3f ms; p99 ratio to no network %.2f\n",
                Percentile(f.keys, 0.5), Percentile(f.keys, 0.99), Percentile(f.keys, 1.0),
                Percentile(f.keys, 0.99) / Percentile(reference.keys, 0.99));
    std::printf("  Send:      median %6.3f ms, p99 %6.3f ms, worst %7.3f ms; p99 ratio to no network %.2f\n",
                Percentile(f.sends, 0.5), Percentile(f.sends, 0.99), Percentile(f.sends, 1.0),
                Percentile(f.sends, 0.99) / Percentile(reference.sends, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Run(Stall::None);  // warm up fonts, styles and the file cache
    const Figures none = Run(Stall::None);
    const Figures logIn = Run(Stall::LogIn);
    const Figures store = Run(Stall::Store);
    if (none.sends.empty() || logIn.sends.empty() || store.sends.empty()) return 1;
    std::printf("%d lines typed and sent (goal: p99 at most 50 ms and at most 1.2 times the figure with no network)\n",
                Lines);
    Print("No network (reference):", none, none);
    Print("While a log-in stalls (no greeting):", logIn, none);
    Print("While a store stalls (no data connection):", store, none);
    return 0;
}
