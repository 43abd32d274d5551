#include "link/LinkLog.h"

namespace vakto {

// Debug messages are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcLink, "vakto.link", QtInfoMsg)

}  // namespace vakto
