// The Setup menu's "Network contacts" shows whether contacts announced by the station's logging
// programs are received.
#include "app/NetworkContacts.h"

#include "app/MainWindow.h"

#include <QAction>

namespace vakto {

void MainWindow::ShowNetworkContactsState() {
    // The operator learns here, not from a missing post, that a port or group does not receive.
    const QString problem = station_.NetworkContactsProblem();
    const bool failed = !problem.isEmpty();
    networkContactsAction->setText(failed ? NetworkContactsFailedCaption : NetworkContactsCaption);
    // A listen address that could not be used is named beside what is received in its place.
    const QString note = station_.NetworkContactsNote();
    QString hint = failed ? NetworkContactsFailedHint + problem : NetworkContactsHint;
    if (!note.isEmpty()) hint += QStringLiteral(" (") + note + u')';
    networkContactsAction->setToolTip(hint);
    QString title = windowTitle();
    if (title.endsWith(NetworkContactsFailedTitle)) title.chop(NetworkContactsFailedTitle.size());
    setWindowTitle(failed ? title + NetworkContactsFailedTitle : title);
}

}  // namespace vakto
