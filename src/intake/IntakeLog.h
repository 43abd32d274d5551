#pragma once

#include <QLoggingCategory>

namespace vakto {

// Trace of the contacts the station's logging programs announce: datagrams dropped and why, the
// sockets left unread while the list is full, contacts kept for the next start. Off by default;
// QT_LOGGING_RULES="vakto.intake.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcIntake)

}  // namespace vakto
