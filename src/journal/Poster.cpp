#include "journal/Poster.h"

#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "journal/MessageRecord.h"

namespace vakto {

Poster::Poster(StationState& state, const Journal& journal, JournalView& view, OutgoingStatus& status,
               QueueUploader& uploader)
    : state_(state), journal_(journal), view_(view), status_(status), uploader_(uploader) {}

void Poster::PostMessage(int kind, int code, const QString& text) {
    const QString record = BuildRecord(kind, code, state_.Connected, text);
    // One reading of the clock, so that the file and the view show the same minute.
    const QString historyLine = HistoryLine(record, UtcStamp(UtcForm::Time));

    // The history gets the record before the queue: a queued record is always in the history.
    // Both lines are on the disk when the post returns: after a power cut the queue never holds
    // a record that the history lacks, which the delayed marking relies on.
    AppendTextLine(journal_.HistoryFile(), historyLine, true);
    view_.ShowRecord(historyLine);
    AppendTextLine(journal_.OutgoingQueue(), QueueLine(record), true);
    ++state_.MsgCount;
    status_.UpdateOutgoingStatus();
    uploader_.UploadQueue();
}

}  // namespace vakto
