// The Setup menu's "Network contacts": contacts announced by the station's logging programs.
#include "app/NetworkContacts.h"

#include "app/MainWindow.h"

#include <QAction>

namespace vakto {

void TForm_Main::Networkcontacts1Click() {
    Networkcontacts1->setChecked(!Networkcontacts1->isChecked());
    station_.SetNetworkContacts(Networkcontacts1->isChecked());
}

void TForm_Main::ShowNetworkContactsState() {
    // The operator learns here, not from a missing post, that a port or group does not receive.
    const QString problem = station_.NetworkContactsProblem();
    const bool failed = !problem.isEmpty();
    Networkcontacts1->setText(failed ? NetworkContactsFailedCaption : NetworkContactsCaption);
    Networkcontacts1->setToolTip(failed ? NetworkContactsFailedHint + problem : NetworkContactsHint);
    QString title = windowTitle();
    if (title.endsWith(NetworkContactsFailedTitle)) title.chop(NetworkContactsFailedTitle.size());
    setWindowTitle(failed ? title + NetworkContactsFailedTitle : title);
}

}  // namespace vakto
