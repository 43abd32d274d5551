#include "server/ServerLog.h"

namespace vakto {

// Debug messages are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcServer, "vakto.server", QtInfoMsg)

}  // namespace vakto
