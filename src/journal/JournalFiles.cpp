#include "journal/JournalFiles.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "journal/MessageRecord.h"

namespace vakto {
namespace {

// Trims the line and, for a blog or log record, sets its flag to 0. The kind is the third
// character and the flag the fifth, since the lead field and every kind are one character.
QString MarkedLine(const QString& line) {
    QString out = TrimControls(line);
    if (out.size() >= 5 && (out.at(2) == u'1' || out.at(2) == u'2')) out[4] = u'0';
    return out;
}

}  // namespace

void MarkQueuedDelayed() {
    if (!FileExists(OutgoingQueue)) return;

    QStringList queue = ReadTextLines(OutgoingQueue);
    for (QString& line : queue) line = MarkedLine(line);
    WriteTextLines(OutgoingQueue, queue);

    if (!FileExists(HistoryFile)) return;
    // The last lines of the history are the copies of the queued records, one for one.
    QStringList history = ReadTextLines(HistoryFile);
    const qsizetype n = queue.size();
    for (qsizetype i = history.size() - 1; i >= 0 && i >= history.size() - n; --i)
        history[i] = MarkedLine(history.at(i));
    WriteTextLines(HistoryFile, history);
}

}  // namespace vakto
