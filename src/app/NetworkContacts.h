#pragma once

#include <QString>

// The texts of the Setup menu's "Network contacts" item and of the caption when it cannot receive.
namespace vakto {

inline const QString NetworkContactsCaption = QStringLiteral("&Network contacts");
inline const QString NetworkContactsHint =
    QStringLiteral("Post contacts logged by WSJT-X, JTDX, MSHV or N1MM Logger+");
inline const QString NetworkContactsFailedCaption = QStringLiteral("&Network contacts (not receiving)");
// Followed by what does not receive and why.
inline const QString NetworkContactsFailedHint = QStringLiteral("Not receiving: ");
// Added to the window's caption while the item is on and something does not receive.
inline const QString NetworkContactsFailedTitle = QStringLiteral(" \u00B7 not receiving network contacts");

}  // namespace vakto
