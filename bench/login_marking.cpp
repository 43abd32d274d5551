// Benchmark: the log-in of the server connection with ten records waiting, with a history of
// 1,000,000 records against an empty history. Each run is one log-in of the page-server link
// (its FTP client on the link's own thread; the run waits for the log-in's outcome) against the
// local page server (scripts/page_server.py on pyftpdlib, loopback): TCP connection,
// log-in, the delayed marking of the queue and the history, CWD, the store of the ten-record
// queue and the removal of the queue file; the close and the fresh queue and history tail for
// the next run are not timed. The two histories alternate run by run; prints the medians and the
// ratio (goal: at most 1.2), then the marking alone, and once, for comparison, what rewriting the
// whole 1,000,000-record history costs (the marking's cost before it changed only flag bytes).
//
//   bench_login_marking [runs]      (default 25)
#include "PageServerProcess.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "link/FtpTransport.h"
#include "link/PageServerLink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const char* const User = "vakto";
const char* const Password = "bench-only-password";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The ten queued records, posted while logged in, and their history copies.
QByteArray QueueBytes() {
    QByteArray bytes;
    for (int i = 0; i < 10; ++i)
        bytes += (i % 2 ? "1;2;1;0115 1234-1240 XX" + QByteArray::number(i) + "ABC 59 57 SSB 144 MHz JO01AB "
                        : "1;1;1;Good conditions on 2 m, waiting " + QByteArray::number(i)) + "\r\n";
    return bytes;
}

QByteArray HistoryTail() {
    QByteArray tail;
    for (const QByteArray& line : QueueBytes().split('\n'))
        if (!line.isEmpty()) tail += line.chopped(1) + ";1405\r\n";
    return tail;
}

QByteArray OlderHistory(int n) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(n) * 50);
    for (int i = 0; i < n; ++i) {
        const QByteArray time = QByteArray::number(1000 + i % 1400).rightJustified(4, '0');
        if (i % 2 == 0)
            bytes += "1;1;0;Good conditions on 2 m, record " + QByteArray::number(i) + ";" + time;
        else
            bytes += "1;2;1;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ;" + time;
        bytes += "\r\n";
    }
    return bytes;
}

// A station folder: its history holds `older` records and then the copies of the ten queued
// ones; Reset brings back the unmarked queue and history tail before each run.
struct Station {
    vakto::Journal journal;
    qint64 olderSize = 0;
    bool withHistory = false;

    Station(const QString& folder, int older) : journal(folder) {
        QDir().mkpath(folder);
        withHistory = older > 0;
        if (!withHistory) return;
        const QByteArray bytes = OlderHistory(older);
        olderSize = bytes.size();
        QFile f(journal.HistoryFile());
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void Reset() const {
        QFile q(journal.OutgoingQueue());
        q.open(QIODevice::WriteOnly | QIODevice::Truncate);
        q.write(QueueBytes());
        q.close();
        if (!withHistory) return;
        QFile h(journal.HistoryFile());
        h.open(QIODevice::ReadWrite);
        h.resize(olderSize);
        h.seek(olderSize);
        h.write(HistoryTail());
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 25;

    QTemporaryDir work;
    if (!work.isValid()) return 1;
    QProcess server;
    int port = 0;
    if (!StartPageServer(server, work.filePath(QStringLiteral("server")), work.filePath(QStringLiteral("port")), User, Password, port)) {
        std::fprintf(stderr, "the local page server (python3-pyftpdlib) did not start\n");
        return 1;
    }

    std::printf("Creating a history of 1,000,000 records...\n");
    const Station empty(work.filePath(QStringLiteral("empty")), 0);
    const Station full(work.filePath(QStringLiteral("full")), 1000000 - 10);

    vakto::FtpLinkSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.user = QString::fromLatin1(User);
    settings.remoteDir = vakto::RemoteInputDir;
    // One link a station, each with that station's state, journal and transport, as in the
    // program: a transport reports its outcomes to every link connected to it.
    struct Link {
        Link(const Station& station, const vakto::FtpLinkSettings& settings) : transport(settings) {
            state.ServerPassword = QString::fromLatin1(Password);
            state.UploadBase = QStringLiteral("xx9abc");
            state.MsgCount = 1;
            link = std::make_unique<vakto::PageServerLink>(state, station.journal, transport);
        }
        vakto::StationState state;
        vakto::FtpTransport transport;
        std::unique_ptr<vakto::PageServerLink> link;
    };
    Link emptyLink(empty, settings), fullLink(full, settings);

    auto logIn = [&](const Station& station) {
        Link& l = &station == &full ? fullLink : emptyLink;
        station.Reset();
        QElapsedTimer timer;
        timer.start();
        l.link->Connect();
        while (l.link->Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!l.link->Connected() || vakto::FileExists(station.journal.OutgoingQueue()))
            std::fprintf(stderr, "a log-in did not upload the queue\n");
        l.link->Disconnect();
        return ms;
    };
    auto markOnly = [&](const Station& station) {
        station.Reset();
        QElapsedTimer timer;
        timer.start();
        station.journal.MarkQueuedDelayed();
        return timer.nsecsElapsed() / 1e6;
    };

    logIn(empty);  // warm up
    logIn(full);
    std::vector<double> emptyLogIn, fullLogIn, emptyMark, fullMark;
    for (int run = 0; run < runs; ++run) {
        const bool fullFirst = run % 2 == 1;
        if (fullFirst) fullLogIn.push_back(logIn(full));
        emptyLogIn.push_back(logIn(empty));
        if (!fullFirst) fullLogIn.push_back(logIn(full));
        if (fullFirst) fullMark.push_back(markOnly(full));
        emptyMark.push_back(markOnly(empty));
        if (!fullFirst) fullMark.push_back(markOnly(full));
    }
    const QByteArray tail = HistoryTail();
    full.Reset();
    if (!vakto::ReadFileBytes(full.journal.HistoryFile()).endsWith(tail)) std::fprintf(stderr, "history tail lost\n");

    // What the marking cost when it rewrote the whole history.
    full.Reset();
    QElapsedTimer rewrite;
    rewrite.start();
    vakto::WriteTextLines(full.journal.HistoryFile(), vakto::ReadTextLines(full.journal.HistoryFile()));
    const double rewriteMs = rewrite.nsecsElapsed() / 1e6;

    const double e = Median(emptyLogIn), f = Median(fullLogIn);
    std::printf("Log-in with 10 queued records (connect, log-in, marking, CWD, store, queue removed; "
                "median of %d runs):\n", runs);
    std::printf("  empty history:      %8.2f ms\n", e);
    std::printf("  1,000,000 records:  %8.2f ms\n", f);
    std::printf("  ratio: %.2f (goal at most 1.2)\n", f / e);
    std::printf("The delayed marking alone (queue rewritten and synced, history flags in place):\n");
    std::printf("  empty history:      %8.3f ms\n", Median(emptyMark));
    std::printf("  1,000,000 records:  %8.3f ms\n", Median(fullMark));
    std::printf("For comparison, rewriting the whole 1,000,000-record history once: %.1f ms\n", rewriteMs);
    server.terminate();
    server.waitForFinished(3000);
    return 0;
}
