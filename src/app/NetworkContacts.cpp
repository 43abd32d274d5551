// The Setup menu's "Network contacts" shows whether contacts announced by the station's logging
// programs are received.
#include "app/NetworkContacts.h"

#include <QStringList>

namespace vakto {

QString NetworkContactsHintText(const NetworkContactsReport& report) {
    QString first = report.on && !report.problem.isEmpty() ? NetworkContactsFailedHint.arg(report.problem)
                                                           : NetworkContactsHint;
    // A listen address that could not be used is named beside what is received in its place.
    if (report.on && !report.note.isEmpty()) first = QStringLiteral("%1 (%2)").arg(first, report.note);
    if (!report.on) return first;
    QStringList lines{first};
    for (const ContactPortState& port : report.ports) {
        QStringList states{port.receiving ? QStringLiteral("receiving")
                                          : QStringLiteral("not receiving, %1").arg(port.problem)};
        if (port.foreign > 0)
            states << QStringLiteral("dropped %1 from outside this computer's networks").arg(port.foreign);
        if (port.unreadable > 0) states << QStringLiteral("dropped %1 not readable").arg(port.unreadable);
        lines << QStringLiteral("%1 (%2): %3").arg(port.where, port.programs, states.join(QStringLiteral("; ")));
    }
    QStringList taken;
    for (const auto& [program, count] : report.taken)
        taken << QStringLiteral("%1 from %2").arg(QString::number(count), program);
    lines << QStringLiteral("Contacts posted since the start: %1").arg(taken.join(QStringLiteral(", ")));
    if (report.unknownEdits > 0)
        lines << QStringLiteral("Dropped %1 Win-Test edit(s) of contacts not in the ADIF log").arg(report.unknownEdits);
    return lines.join(u'\n');
}

}  // namespace vakto
