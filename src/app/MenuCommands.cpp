// The commands of the main window's menu bar.
#include "app/InfoDialog.h"
#include "app/JournalColumn.h"
#include "app/MainWindow.h"
#include "app/SpecialMessageDialog.h"
#include "common/UtcStamp.h"
#include "adif/AdifLog.h"
#include "records/HistoryRoute.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "settings/StationInfo.h"

#include <QAction>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

namespace vakto {

bool TForm_Main::ConfirmDeletion(const QString& text) {
    return CurrentPrompts().AskYesNoCancel(this, true, text) == Answer::Yes;
}

void TForm_Main::OpenLink(const QString& path) {
    // The result is not looked at: a link that cannot be opened shows nothing.
    QDesktopServices::openUrl(QUrl(WebSiteBase() + path));
}

// --- File ------------------------------------------------------------------------------------

void TForm_Main::Deletebuffer1Click() {
    if (!ConfirmDeletion(
            QStringLiteral("Are you sure you want to delete all outgoing messages?")))
        return;
    station_.DeleteOutgoing();
}

void TForm_Main::Deletesent1Click() {
    if (!ConfirmDeletion(QStringLiteral("Are you sure you want to delete the history?")))
        return;
    // Each column keeps its newest row until the next start.
    station_.DeleteHistory();
}

void TForm_Main::DeleteADIFlog1Click() {
    if (!ConfirmDeletion(QStringLiteral("Are you sure you want to delete the ADIF Log file?")))
        return;
    station_.DeleteAdifLog();
}

void TForm_Main::DeleteOnServer1Click() {
    if (!ConfirmDeletion(QStringLiteral(
            "Are you absolutely sure you want to delete all messages on the server?")))
        return;
    station_.PostDeleteAll();
    Edit_Input->setFocus();
}

// --- Internet --------------------------------------------------------------------------------

void TForm_Main::SpecialDovazemessage1Click() {
    if (specialDialog_->ShowSpecialModal() != QDialog::Accepted) return;
    station_.PostSpecialMessage(specialDialog_->MessageText());
    Edit_Input->setFocus();
}

void TForm_Main::Setinformation1Click() {
    if (infoDialog_->ShowInfoModal() != QDialog::Accepted) return;
    station_.PostInformation();
    Edit_Input->setFocus();
}

// The refresh commands set no check mark: the posted record sets them when it is shown.
void TForm_Main::Refresh15s1Click() {
    station_.PostRefresh(RefreshEvery15s);
    Edit_Input->setFocus();
}

void TForm_Main::Refresh3min1Click() {
    station_.PostRefresh(RefreshEvery3min);
    Edit_Input->setFocus();
}

void TForm_Main::Norefresh1Click() {
    station_.PostRefresh(RefreshNever);
    Edit_Input->setFocus();
}

// --- Setup -----------------------------------------------------------------------------------

void TForm_Main::Autoconnect1Click() {
    state_.AutoConnect = AutoConnect::Toggled(state_.AutoConnect);
    Autoconnect1->setChecked(state_.AutoConnect == AutoConnect::On);
}

void TForm_Main::N81Click() {
    ApplyFontSize(8);
}

void TForm_Main::N101Click() {
    ApplyFontSize(10);
}

void TForm_Main::N121Click() {
    ApplyFontSize(12);
}

void TForm_Main::Freeinput1Click() {
    Freeinput1->setChecked(true);
    Logfields1->setChecked(false);
    state_.LogStyle = LogStyle::FreeInput;
    if (RadioButton_Log->isChecked()) ShowLogFields(state_.LogStyle);
}

void TForm_Main::Logfields1Click() {
    Logfields1->setChecked(true);
    Freeinput1->setChecked(false);
    state_.LogStyle = LogStyle::Fields;
    if (RadioButton_Log->isChecked()) ShowLogFields(state_.LogStyle);
}

void TForm_Main::Setup_CNCCheckClick() {
    Setup_CNCCheck->setChecked(!Setup_CNCCheck->isChecked());
    state_.CNCCheck = Setup_CNCCheck->isChecked();
}

// --- Help ------------------------------------------------------------------------------------

void TForm_Main::Viewvaktopage1Click() {
    OpenLink(QStringLiteral("/dxp/dovaze/index.php"));
}

void TForm_Main::Vaktohelp1Click() {
    OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm"));
}

void TForm_Main::Firewallhelp1Click() {
    OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#firewall"));
}

void TForm_Main::DNShelp1Click() {
    OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#dns"));
}

void TForm_Main::GPRShelp1Click() {
    OpenLink(QStringLiteral("/qx7k/software/vakto/index.htm#gprs"));
}

void TForm_Main::VUSHFDXpeditions1Click() {
    OpenLink(QStringLiteral("/dxp"));
}

void TForm_Main::QX7K1Click() {
    OpenLink(QStringLiteral("/qx7k"));
}

}  // namespace vakto
