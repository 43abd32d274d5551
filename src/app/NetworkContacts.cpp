// The Setup menu's "Network contacts" shows whether contacts announced by the station's logging
// programs are received.
#include "app/NetworkContacts.h"

#include <QStringList>

namespace vakto {

QString NetworkContactsHintText(const NetworkContactsReport& report) {
    QString hint = report.on && !report.problem.isEmpty() ? NetworkContactsFailedHint + report.problem
                                                          : NetworkContactsHint;
    // A listen address that could not be used is named beside what is received in its place.
    if (report.on && !report.note.isEmpty()) hint += QStringLiteral(" (") + report.note + u')';
    if (!report.on) return hint;
    for (const ContactPortState& port : report.ports) {
        QString line = QStringLiteral("%1 (%2): ").arg(port.where, port.programs);
        line += port.receiving ? QStringLiteral("receiving") : QStringLiteral("not receiving, ") + port.problem;
        if (port.foreign > 0)
            line += QStringLiteral("; dropped %1 from outside this computer's networks").arg(port.foreign);
        if (port.unreadable > 0) line += QStringLiteral("; dropped %1 not readable").arg(port.unreadable);
        hint += u'\n' + line;
    }
    QStringList taken;
    for (const auto& [program, count] : report.taken) taken << QStringLiteral("%1 from %2").arg(count).arg(program);
    hint += QStringLiteral("\nContacts posted since the start: ") + taken.join(QStringLiteral(", "));
    if (report.unknownEdits > 0)
        hint += QStringLiteral("\nDropped %1 Win-Test edit(s) of contacts not in the ADIF log").arg(report.unknownEdits);
    return hint;
}

}  // namespace vakto
