// The Setup menu's "Network contacts": contacts announced by the station's logging programs.
#include "app/NetworkContacts.h"

#include "app/MainWindow.h"

#include <QAction>

namespace vakto {

void TForm_Main::Networkcontacts1Click() {
    Networkcontacts1->setChecked(!Networkcontacts1->isChecked());
    state_.NetworkContacts = Networkcontacts1->isChecked();
    ApplyNetworkContacts();
}

void TForm_Main::ApplyNetworkContacts() {
    if (state_.NetworkContacts)
        contactListener_.Start(state_.ContactsPort, state_.ContactsGroup);
    else
        contactListener_.Stop();
    ShowNetworkContactsState();
}

void TForm_Main::ShowNetworkContactsState() {
    // The operator learns here, not from a missing post, that a port or group does not receive.
    const bool failed = state_.NetworkContacts && !contactListener_.Problem().isEmpty();
    Networkcontacts1->setText(failed ? NetworkContactsFailedCaption : NetworkContactsCaption);
    Networkcontacts1->setToolTip(failed ? NetworkContactsFailedHint + contactListener_.Problem()
                                        : NetworkContactsHint);
    QString title = windowTitle();
    if (title.endsWith(NetworkContactsFailedTitle)) title.chop(NetworkContactsFailedTitle.size());
    setWindowTitle(failed ? title + NetworkContactsFailedTitle : title);
}

void TForm_Main::PostNetworkContact(const LoggedContact& contact) {
    // The input line, the log fields and the focus stay as the operator left them.
    composer_.PostContact(contact);
}

}  // namespace vakto
