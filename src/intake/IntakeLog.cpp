#include "intake/IntakeLog.h"

namespace vakto {

// Debug messages are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcIntake, "vakto.intake", QtInfoMsg)

}  // namespace vakto
