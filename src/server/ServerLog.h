#pragma once

#include <QLoggingCategory>

namespace vakto {

// Trace of the page-server link and the other network intake: each failure's step and the
// server's reply code. Off by default; QT_LOGGING_RULES="vakto.server.debug=true" turns it on.
// Never log a password or the reply text to a PASS.
Q_DECLARE_LOGGING_CATEGORY(lcServer)

}  // namespace vakto
