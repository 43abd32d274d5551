// Benchmark: how long the operator waits for the window while the page server is stalled.
//
// On three started windows (offscreen platform unless another one is set), 1,000 lines are typed
// and sent in each, the windows taking turns line by line: one with no network at all
// (disconnected, auto connect off: the reference), one while a log-in stalls (auto connect on; the
// server takes the connection and never sends its greeting), and one while a store stalls
// (logged in; the server answers STOR and never opens the data connection). For every line it
// times each key press until its character is in the input line, and Send until the record is in
// the history file and at the top of its column (both happen before Send returns). It prints the
// median, the 99th percentile and the worst of each, and the ratio of each stalled p99 to the
// reference's (goals: p99 at most 50 ms, and at most 1.2 times the figure with no network).
// Prints figures only; it is not a test.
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

// One window of the three, with its own journal folder and, when it stalls, its own server.
struct Case {
    explicit Case(Stall stall);
    bool ready = false;
    Stall stall;
    QTemporaryDir dir;
    std::unique_ptr<ScriptedFtpServer> server;
    vakto::StationState state;
    std::unique_ptr<vakto::Journal> journal;
    std::unique_ptr<MainWindow> window;
    QLineEdit* input = nullptr;
    QPushButton* send = nullptr;
    vakto::JournalColumn* blog = nullptr;
    Figures figures;
};

Case::Case(Stall s) : stall(s) {
    journal = std::make_unique<vakto::Journal>(dir.path());
    QByteArray settings = "[Vakto]\r\nHeight=511\r\n";
    if (stall != Stall::None) {
        server = std::make_unique<ScriptedFtpServer>(
            [s](ScriptedFtpServer::Session& session, const std::string& verb, const std::string&) {
                if (s == Stall::Store && verb == "STOR") {
                    session.Reply("150 Opening");  // and the data connection never comes
                    return true;
                }
                return false;
            });
        // A log-in stalls on a greeting that never ends.
        if (stall == Stall::LogIn) server->greeting = "220-the greeting never ends";
        if (!server->Start()) {
            std::printf("the stalled server did not start\n");
            return;
        }
        settings += "Host=127.0.0.1\r\nPort=" + QByteArray::number(server->Port()) + "\r\n";
        if (stall == Stall::LogIn) settings += "AutoConnect=1\r\n";
    }
    QFile file(dir.filePath("vakto.ini"));
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size()) {
        std::printf("the settings file could not be written\n");
        return;
    }
    file.close();

    state.StationCall = QStringLiteral("XX9ABC");
    state.ServerPassword = QStringLiteral("pw");
    window = std::make_unique<MainWindow>(state, dir.filePath("vakto.ini"), *journal);
    window->show();
    window->StartUp();
    QApplication::processEvents();
    input = Child<QLineEdit>(*window, "inputEdit");
    send = Child<QPushButton>(*window, "sendButton");
    blog = Child<vakto::JournalColumn>(*window, "blogColumn");
    if (stall == Stall::Store) {
        Child<QPushButton>(*window, "connectionButton")->click();
        if (!QTest::qWaitFor([this] { return window->StationSession().Connected() && !window->StationSession().LinkBusy(); }, 10000)) {
            std::printf("the station did not log in to the local server\n");
            return;
        }
    }
    ready = true;
}

// Types and sends one line in the case's window.
void SendLine(Case& c, const QString& line) {
    QElapsedTimer clock;
    c.input->setFocus();
    for (const QChar ch : line) {
        clock.start();
        QTest::keyClick(c.input, ch.toLatin1());
        c.figures.keys.push_back(clock.nsecsElapsed() / 1e6);
    }
    clock.start();
    c.send->click();
    c.figures.sends.push_back(clock.nsecsElapsed() / 1e6);
    if (c.blog->Cell(0, 2) != line) std::printf("\"%s\" is not at the top of its column\n", qPrintable(line));
}

void Finish(Case& c) {
    const QStringList history = vakto::ReadTextLines(c.journal->HistoryFile());
    if (history.size() != Lines)
        std::printf("a history holds %lld lines, not %d\n", qlonglong(history.size()), Lines);
    c.window->close();
    c.window->Shutdown();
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
    {
        // Warms up fonts, styles and the file cache.
        Case warmUp(Stall::None);
        if (!warmUp.ready) return 1;
        for (int i = 0; i < 100; ++i) SendLine(warmUp, QStringLiteral("warm-up line %1").arg(i));
    }
    // The three windows take turns line by line, so that a busy spell of a shared machine (its
    // disk's syncs above all) falls on all three alike.
    Case none(Stall::None), logIn(Stall::LogIn), store(Stall::Store);
    if (!none.ready || !logIn.ready || !store.ready) return 1;
    for (int i = 0; i < Lines; ++i) {
        const QString line = QStringLiteral("line %1 on 2 m").arg(i);
        for (Case* c : {&none, &logIn, &store}) {
            SendLine(*c, line);
            // The window's own turn of the event loop between two lines, as for the operator.
            QApplication::processEvents();
        }
    }
    for (Case* c : {&none, &logIn, &store}) Finish(*c);
    std::printf("%d lines typed and sent in each case (goal: p99 at most 50 ms and at most 1.2 times the figure "
                "with no network)\n",
                Lines);
    Print("No network (reference):", none.figures, none.figures);
    Print("While a log-in stalls (no greeting):", logIn.figures, none.figures);
    Print("While a store stalls (no data connection):", store.figures, none.figures);
    return 0;
}
