#pragma once

#include <QLoggingCategory>

namespace vakto {

// Trace of the settings: the file made at the first start, a file that cannot be read, a value
// that blocks the connection. Off by default; QT_LOGGING_RULES="vakto.settings.debug=true" turns
// it on. Never log the password.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

}  // namespace vakto
