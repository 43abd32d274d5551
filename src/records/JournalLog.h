#pragma once

#include <QLoggingCategory>

namespace vakto {

// Trace of the journal files: a queue that changed while its records went up, a history line
// shortened for the view, leftovers of an interrupted rewrite removed. Off by default;
// QT_LOGGING_RULES="vakto.journal.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcJournal)

}  // namespace vakto
