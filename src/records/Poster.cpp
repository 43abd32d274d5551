#include "records/Poster.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"
#include "records/JournalLog.h"
#include "records/RecordLine.h"

namespace vakto {

Poster::Poster(StationState& state, const Journal& journal) : state_(state), journal_(journal) {}

QString Poster::Post(const Record& posted, bool postedLive) {
    const QString record = RecordText(posted, postedLive);
    // One reading of the clock, so that the file and the view show the same minute.
    const QString historyLine = HistoryLine(record, UtcStamp(UtcForm::Time));

    // The history gets the record before the queue: a queued record is always in the history.
    // Both lines are on the disk when the post returns: after a power cut the queue never holds
    // a record that the history lacks, which the delayed marking relies on.
    const AppendedLine inHistory = AppendTextLine(journal_.HistoryFile(), historyLine, true);
    try {
        AppendTextLine(journal_.OutgoingQueue(), QueueLine(record), true);
    } catch (const VaktoError& queueFailure) {
        // A post is whole or absent: a record in the history but not in the queue would be shown
        // at every start and never uploaded.
        qCDebug(lcJournal) << "a queue line failed; the history line is taken back:" << queueFailure.message();
        try {
            TakeBackLine(inHistory);
        } catch (const VaktoError& takeBackFailure) {
            throw VaktoError(queueFailure.message() +
                                 QStringLiteral(". The line is in the history but not queued, so it "
                                                "will not be uploaded: ") +
                                 takeBackFailure.message(),
                             queueFailure.reason());
        }
        throw VaktoError(queueFailure.message() +
                             QStringLiteral(". Nothing was posted: the line was taken back out of the "
                                            "history."),
                         queueFailure.reason());
    }
    ++state_.MsgCount;
    // The view shows the line as the files hold it: a character they cannot carry is "?" there.
    return FromAnsi(ToAnsi(historyLine));
}

}  // namespace vakto
