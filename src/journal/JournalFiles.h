#pragma once

#include "common/StationState.h"

#include <QString>

#include <functional>

// The history journal and the outgoing queue live by bare name in the current directory.
namespace vakto {

// Marks every queued blog and log record as delayed (flag 0) in the queue and in the last lines
// of the history. No queue file: nothing happens. The queue (a few lines) is rewritten whole and
// atomically, and only when a line changes; in the history only the flag bytes of its last lines
// are changed in place (blanks around a line stay; the journal view trims every line it reads),
// so the marking costs what the queue costs however long the history is, and a kill or a power
// cut at any moment leaves every line whole and each record marked or not. Throws
// VaktoError when a file cannot be read or written; a failure on the history leaves the queue
// already rewritten, a failure on the queue leaves both files as they were.
void MarkQueuedDelayed();

// Hands every history line, trimmed, to show, skipping empty lines, and returns how many it
// handed out. No history file: none.
qsizetype ForEachHistoryRecord(const std::function<void(const QString& line)>& show);

// Records wait in the queue: "Outgoing pending" rather than "Outgoing OK".
bool OutgoingPending();
// Delete outgoing: the queue file goes; its records stay in the history. No file: nothing.
void DeleteOutgoingQueue();
// Delete history: the history file goes and the message counter starts again at 0.
void DeleteHistory(StationState& state);

}  // namespace vakto
