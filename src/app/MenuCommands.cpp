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

bool MainWindow::ConfirmDeletion(const QString& text) {
    return CurrentPrompts().AskYesNoCancel(this, true, text) == Answer::Yes;
}

void MainWindow::OpenLink(const QString& path) {
    // The result is not looked at: a link that cannot be opened shows nothing.
    QDesktopServices::openUrl(QUrl(WebSiteBase() + path));
}

// --- File ------------------------------------------------------------------------------------

void MainWindow::onDeleteOutgoing() {
    if (!ConfirmDeletion(
            QStringLiteral("Are you sure you want to delete all outgoing messages?")))
        return;
    station_.DeleteOutgoing();
}

void MainWindow::onDeleteHistory() {
    if (!ConfirmDeletion(QStringLiteral("Are you sure you want to delete the history?")))
        return;
    // Each column keeps its newest row until the next start.
    station_.DeleteHistory();
}

void MainWindow::onDeleteAdifLog() {
    if (!ConfirmDeletion(QStringLiteral("Are you sure you want to delete the ADIF Log file?")))
        return;
    station_.DeleteAdifLog();
}

void MainWindow::onDeleteAll() {
    if (!ConfirmDeletion(QStringLiteral(
            "Are you absolutely sure you want to delete all messages on the server?")))
        return;
    station_.PostDeleteAll();
    inputEdit->setFocus();
}

// --- Internet --------------------------------------------------------------------------------

void MainWindow::onSpecialMessage() {
    if (specialDialog_->showModal() != QDialog::Accepted) return;
    station_.PostSpecialMessage(specialDialog_->MessageText());
    inputEdit->setFocus();
}

void MainWindow::onSetInformation() {
    if (infoDialog_->showModal() != QDialog::Accepted) return;
    station_.PostInformation();
    inputEdit->setFocus();
}

// A refresh item sets no check mark of its own: the posted record sets them when it is shown.
void MainWindow::onRefreshChosen(const QString& value) {
    SetRefreshMarks(refreshMarks_);
    station_.PostRefresh(value);
    inputEdit->setFocus();
}

// --- Setup -----------------------------------------------------------------------------------

void MainWindow::onAutoConnectToggled() {
    state_.AutoConnect = Toggled(state_.AutoConnect);
    autoConnectAction->setChecked(state_.AutoConnect == AutoConnect::On);
}

void MainWindow::onFontSizeChosen(int points) {
    ApplyFontSize(points);
}

void MainWindow::onLogStyleChosen(LogStyle style) {
    state_.LogStyle = style;
    if (logRadio->isChecked()) ShowLogFields(state_.LogStyle);
}

void MainWindow::onCncCheckToggled() {
    state_.CNCCheck = cncCheckAction->isChecked();
}

}  // namespace vakto
