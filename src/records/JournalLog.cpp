#include "records/JournalLog.h"

namespace vakto {

// Debug messages are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcJournal, "vakto.journal", QtInfoMsg)

}  // namespace vakto
