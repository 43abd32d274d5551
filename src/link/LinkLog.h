#pragma once

#include <QLoggingCategory>

namespace vakto {

// Trace of the page-server link: each failure's step and the server's reply code, and what the
// link did about it. Off by default; QT_LOGGING_RULES="vakto.link.debug=true" turns it on. Never
// log a password or the reply text to a PASS.
Q_DECLARE_LOGGING_CATEGORY(lcLink)

}  // namespace vakto
