#pragma once

#include "intake/ContactListener.h"

#include <QList>
#include <QPair>
#include <QString>

// The texts of the Setup menu's "Network contacts" item and of the caption when it cannot receive.
namespace vakto {

inline const QString NetworkContactsCaption = QStringLiteral("&Network contacts");
inline const QString NetworkContactsHint =
    QStringLiteral("Post contacts logged by WSJT-X, JTDX, MSHV, N1MM Logger+, DXLog.net or Win-Test");
inline const QString NetworkContactsFailedCaption = QStringLiteral("&Network contacts (not receiving)");
// %1: what does not receive and why.
inline const QString NetworkContactsFailedHint = QStringLiteral("Not receiving: %1");
// Added to the window's caption while the item is on and something does not receive.
inline const QString NetworkContactsFailedTitle = QStringLiteral(" \u00B7 not receiving network contacts");

// What the item's hint tells.
struct NetworkContactsReport {
    bool on = false;
    QString problem;  // what does not receive and why; empty when all receive
    QString note;     // what listens otherwise than the settings ask
    QList<ContactPortState> ports;
    QList<QPair<QString, qint64>> taken;  // the contacts posted since the start, by program
    qint64 unknownEdits = 0;              // Win-Test's edits of contacts not in the log, dropped
};

// The hint: the first line as before (what it does, or what does not receive), then one line for
// each port listened on (where, for which programs, receiving or why not, what it dropped), then
// the contacts taken from each program since the start. Off: the first line only.
QString NetworkContactsHintText(const NetworkContactsReport& report);

}  // namespace vakto
