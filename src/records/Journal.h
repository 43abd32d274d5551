#pragma once

#include "common/StationState.h"

#include <QString>

#include <functional>

namespace vakto {

// The station's journal files, all in one folder: the history journal, the outgoing queue and
// the ADIF log. The program builds one Journal from its working folder at start; the poster, the
// server connection, the composer (for the ADIF log), the menus and the start-up load take their
// paths from it, so nothing else names a journal file.
class Journal {
public:
    // The file names, the same in every folder.
    static inline const QString HistoryName = QStringLiteral("VaktoHistory.txt");
    static inline const QString QueueName = QStringLiteral("VaktoOutgoing.txt");
    static inline const QString AdifLogName = QStringLiteral("VaktoLog.adi");

    // The files of folder. For "." (the working folder) the paths are the bare names, so the
    // system resolves them in the process's current directory and the error box names them as
    // they are.
    explicit Journal(const QString& folder);

    const QString& Folder() const { return folder_; }
    const QString& HistoryFile() const { return history_; }
    const QString& OutgoingQueue() const { return queue_; }
    const QString& AdifLogFile() const { return adifLog_; }

    // Marks every queued blog and log record as delayed (flag 0) in the queue and in the last
    // lines of the history. No queue file: nothing happens. The queue (a few lines) is rewritten
    // whole and atomically, and only when a line changes; in the history only the flag bytes of
    // its last lines are changed in place (blanks around a line stay; the journal view trims
    // every line it reads), so the marking costs what the queue costs however long the history
    // is, and a kill or a power cut at any moment leaves every line whole and each record marked
    // or not. Throws VaktoError when a file cannot be read or written; a failure on the history
    // leaves the queue already rewritten, a failure on the queue leaves both files as they were.
    // Returns the number of queued lines: the history's last lines that were looked at.
    qsizetype MarkQueuedDelayed() const;

    // Records posted while a network operation ran were written with the flag 0; when the
    // operation left the program connected they count as posted live: the last queueLines lines
    // of the queue and the last historyLines lines of the history get the flag 1 where they are
    // blog, log or special records. The queue is rewritten whole (it is short), the history's
    // flag bytes are changed in place.
    void SettleLastRecords(qsizetype queueLines, qsizetype historyLines) const;

    // The queue's first lines, all but the last leaveOut, as the file holds them (byte for byte,
    // their line ends included): what one store carries.
    struct QueueHead {
        QByteArray bytes;
        qsizetype lines = 0;
    };
    QueueHead ReadQueueHead(qsizetype leaveOut = 0) const;
    // After a confirmed store: removes exactly the bytes that went up from the start of the
    // queue, and the file with them when nothing else is left. A queue that no longer starts with
    // them (deleted by the operator meanwhile) loses nothing. True when they were removed.
    bool RemoveUploaded(const QByteArray& uploaded) const;

    // Hands every history line, trimmed, to show, skipping empty lines, and returns how many it
    // handed out. No history file: none. A line longer than 128 KiB (never written by the
    // program) is handed on without its middle: its first and last 64 KiB.
    qsizetype ForEachHistoryRecord(const std::function<void(const QString& line)>& show) const;

    // Records wait in the queue: "Outgoing pending" rather than "Outgoing OK".
    bool OutgoingPending() const;
    // Delete outgoing: the queue file goes; its records stay in the history. No file: nothing.
    void DeleteOutgoingQueue() const;
    // Delete history: the history file goes and the message counter starts again at 0.
    void DeleteHistory(StationState& state) const;
    // Delete ADIF log: the next contact starts a new log with its header. No file: nothing.
    void DeleteAdifLog() const;
    // Removes the new files that an interrupted whole-file rewrite left beside the three files.
    void RemoveStaleTemporaryFiles() const;

private:
    QString folder_;
    QString history_;
    QString queue_;
    QString adifLog_;
};

}  // namespace vakto
