// A small program over the core for the crash test: it starts as the program does (stale
// temporary files removed, settings read, the counter raised to the history), reports the
// counter ("start N"), then posts records in a loop as Send does, marking the queue now and then
// as a log-in would, saving the settings now and then as an exit would, and "uploading" the queue
// as the page-server link does: a store takes the queue's records as they are, posts go on while
// it is in flight, and its confirmation appends the bytes it carried to Server.txt and then
// removes exactly them from the queue; the records posted meanwhile are then settled live. After
// each post that returned it reports "ack TEXT N" on standard output, unbuffered, so that the
// test knows which posts were acknowledged when it kills the driver; before each rewrite (the
// marking, the settings, the removal of what went up) it reports "begin mark", "begin save" or
// "begin remove", so that the test can kill it in the middle of one.
//
//   journal_driver SETTINGS_PATH TAG post|start
#include "Fakes.h"
#include "common/StationState.h"
#include "common/TextFile.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "records/Poster.h"
#include "settings/Settings.h"

#include <QByteArray>
#include <QString>

#include <csignal>
#include <cstdio>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace vakto;

void Say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    qsizetype done = 0;
    while (done < out.size()) {
#ifdef _WIN32
        const int n = ::_write(1, out.constData() + done, static_cast<unsigned>(out.size() - done));
#else
        const ssize_t n = ::write(1, out.constData() + done, static_cast<size_t>(out.size() - done));
#endif
        if (n <= 0) return;
        done += n;
    }
}

// A store in flight: what it carries, and how many records were posted since it began.
struct Store {
    QByteArray carried;
    qsizetype postedSince = 0;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Each line as it is written: no CR added.
    ::_setmode(1, _O_BINARY);
#else
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    if (argc != 4) {
        std::fputs("usage: journal_driver SETTINGS_PATH TAG post|start\n", stderr);
        return 2;
    }
    const QString settingsPath = QString::fromLocal8Bit(argv[1]);
    const QString tag = QString::fromLocal8Bit(argv[2]);
    const bool post = qstrcmp(argv[3], "post") == 0;

    // Like the program, the driver keeps the journal files in the folder it was started in.
    const Journal journal(QStringLiteral("."));
    RemoveStaleTemporaryFiles(settingsPath);
    journal.RemoveStaleTemporaryFiles();
    StationState state;
    FakeWindow window;
    try {
        LoadSettings(settingsPath, state, window);
        RaiseMsgCountToHistory(state, journal.ForEachHistoryRecord([](const QString&) {}));
        Say("start " + QByteArray::number(state.MsgCount));
        if (!post) return 0;

        // As a log-in right after the start would.
        Say("begin mark");
        journal.MarkQueuedDelayed();
        Poster poster(state, journal);
        Store store;
        for (int i = 0; i < 5000; ++i) {
            const QString text = tag + u'p' + QString::number(i);
            const bool inFlight = !store.carried.isEmpty();
            poster.Post(Record::Message(i % 2 == 0 ? RecordKind::Blog : RecordKind::Log, text), !inFlight);
            Say("ack " + text.toLatin1() + ' ' + QByteArray::number(state.MsgCount));
            if (inFlight) ++store.postedSince;
            if (i % 5 == 4) {
                if (!inFlight) {
                    store.carried = journal.ReadQueueHead().bytes;  // the store begins
                } else {
                    // The server confirmed: what went up is on the server, then leaves the queue.
                    for (const QByteArray& line : store.carried.split('\n'))
                        if (!line.isEmpty())
                            AppendTextLine(QStringLiteral("Server.txt"), QString::fromLatin1(line.chopped(1)), true);
                    Say("begin remove");
                    journal.RemoveUploaded(store.carried);
                    journal.SettleLastRecords(store.postedSince, store.postedSince);
                    store = {};
                }
            }
            // Marking happens only between network operations, never while a store is in flight.
            if (i % 3 == 1 && store.carried.isEmpty()) {
                Say("begin mark");
                journal.MarkQueuedDelayed();
            }
            if (i % 4 == 2) {
                Say("begin save");
                SaveSettings(settingsPath, state, window);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "journal_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
