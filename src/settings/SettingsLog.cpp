#include "settings/SettingsLog.h"

namespace vakto {

// Debug messages are off unless the logging rules turn them on.
Q_LOGGING_CATEGORY(lcSettings, "vakto.settings", QtInfoMsg)

}  // namespace vakto
