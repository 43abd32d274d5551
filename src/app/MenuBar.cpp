// The main window's menu bar: every item in one table, with what it does.
#include "app/AboutDialog.h"
#include "app/DialogPlacement.h"
#include "app/InfoDialog.h"
#include "app/MainWindow.h"
#include "app/NetworkContacts.h"
#include "app/PageServerDialog.h"
#include "app/SpecialMessageDialog.h"
#include "common/UtcStamp.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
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

void MainWindow::BuildMenus() {
    mainMenuBar = menuBar();
    mainMenuBar->setObjectName(QStringLiteral("mainMenuBar"));
    // The menu bar keeps the system's menu font; the window font's size follows the font-size
    // menu, which must not change the menu bar's height (and with it the client area).
    QFont menuFont = QApplication::font(mainMenuBar);
    menuFont.setFamilies(menuFont.families().isEmpty() ? QStringList{menuFont.family()}
                                                       : menuFont.families());
    if (menuFont.pointSizeF() > 0)
        menuFont.setPointSizeF(menuFont.pointSizeF());
    else
        menuFont.setPixelSize(menuFont.pixelSize());
    mainMenuBar->setFont(menuFont);

    // Every item of the menu bar in one table, in its order: where it sits, its caption and hint,
    // and what it does. A row is all there is to an item.
    enum class Role {
        Menu,       // a menu: its items follow
        Submenu,    // a menu within the menu above it
        Separator,
        Command,    // runs its command
        Toggle,     // a check mark that its command reads
        FontSize,   // one of fontSizeActions; points is its size
        LogStyle,   // one of logStyleActions
        Refresh,    // one of refreshActions
        BarCommand, // a command directly on the menu bar
    };
    using W = MainWindow;
    struct Row {
        Role role;
        const char* name;
        const char* caption = nullptr;
        const char* hint = nullptr;
        void (*run)(W&) = nullptr;  // every run passes the window's one exception boundary
        QAction* W::*member = nullptr;  // for an item that more than its own command looks at
        int points = 0;
    };
    // The web site's pages the Help items open.
    static constexpr auto link = [](const char* path) { return QString::fromLatin1(path); };
    // A refresh item sets no check mark of its own: the posted record sets them when it is shown.
    static constexpr auto postRefresh = [](W& w, const QString& value) {
        w.SetRefreshMarks(w.refreshMarks_);
        w.station_.PostRefresh(value);
        w.inputEdit->setFocus();
    };
    static constexpr auto chooseLogStyle = [](W& w, LogStyle style) {
        w.state_.LogStyle = style;
        if (w.logRadio->isChecked()) w.ShowLogFields(w.state_.LogStyle);
    };
    static const Row rows[] = {
        {Role::Menu, "fileMenu", "&File"},
        {Role::Command, "deleteOutgoingAction", "Delete &outgoing", "Delete outgoing messages",
         [](W& w) {
             if (w.ConfirmDeletion(
                     QStringLiteral("Are you sure you want to delete all outgoing messages?")))
                 w.station_.DeleteOutgoing();
         }},
        {Role::Command, "deleteHistoryAction", "Delete &history", "Delete blog and log history",
         [](W& w) {
             // Each column keeps its newest row until the next start.
             if (w.ConfirmDeletion(QStringLiteral("Are you sure you want to delete the history?")))
                 w.station_.DeleteHistory();
         }},
        {Role::Command, "deleteAdifLogAction", "Delete &ADIF log", nullptr,
         [](W& w) {
             if (w.ConfirmDeletion(
                     QStringLiteral("Are you sure you want to delete the ADIF Log file?")))
                 w.station_.DeleteAdifLog();
         }},
        {Role::Separator, nullptr},
        {Role::Command, "deleteAllAction", "Delete &all", "Delete on server history and outgoing files",
         [](W& w) {
             if (!w.ConfirmDeletion(QStringLiteral(
                     "Are you absolutely sure you want to delete all messages on the server?")))
                 return;
             w.station_.PostDeleteAll();
             w.inputEdit->setFocus();
         }},
        {Role::Menu, "internetMenu", "&Internet"},
        {Role::Command, "specialMessageAction", "&Special Dovaze message", nullptr,
         [](W& w) {
             if (w.specialDialog_->showModal() != QDialog::Accepted) return;
             w.station_.PostSpecialMessage(w.specialDialog_->MessageText());
             w.inputEdit->setFocus();
         }},
        {Role::Separator, nullptr},
        {Role::Command, "setInformationAction", "Set &information", "Set DX-pedition information",
         [](W& w) {
             if (w.infoDialog_->showModal() != QDialog::Accepted) return;
             w.station_.PostInformation();
             w.inputEdit->setFocus();
         }},
        {Role::Separator, nullptr},
        // Only the home stations may set the page to refresh every 15 seconds: shown at start-up.
        {Role::Refresh, "refresh15sAction", "&Refresh 15 s", "Set web page refresh rate to 15 s",
         [](W& w) { postRefresh(w, QStringLiteral("15")); }, &W::refresh15sAction},
        {Role::Refresh, "refresh3minAction", "Refresh &3 min", "Set web page refresh rate to 3 min",
         [](W& w) { postRefresh(w, QStringLiteral("180")); }},
        {Role::Refresh, "noRefreshAction", "&No refresh", "Disable web page refresh",
         [](W& w) { postRefresh(w, QString()); }},
        {Role::Menu, "setupMenu", "Set&up"},
        {Role::Command, "pageServerAction", "&Page server\u2026", "Set the page server: host, port, TLS, passive mode",
         [](W& w) {
             PageServerDialog dialog(w.station_, &w);
             CentreOnOwner(&dialog);
             if (dialog.exec() == QDialog::Accepted) w.station_.SetServerValues(dialog.Values());
             w.inputEdit->setFocus();
         }},
        {Role::Separator, nullptr},
        {Role::Toggle, "autoConnectAction", "&Auto connect", nullptr,
         [](W& w) {
             w.state_.AutoConnect = Toggled(w.state_.AutoConnect);
             w.autoConnectAction->setChecked(w.state_.AutoConnect == AutoConnect::On);
             w.station_.AutoConnectChanged();
         },
         &W::autoConnectAction},
        {Role::Separator, nullptr},
        {Role::Submenu, "fontSizeMenu", "&Font size"},
        {Role::FontSize, "fontSize8Action", "8", nullptr, [](W& w) { w.ApplyFontSize(8); }, nullptr, 8},
        {Role::FontSize, "fontSize10Action", "10", nullptr, [](W& w) { w.ApplyFontSize(10); }, nullptr, 10},
        {Role::FontSize, "fontSize12Action", "12", nullptr, [](W& w) { w.ApplyFontSize(12); }, nullptr, 12},
        {Role::Separator, nullptr},
        {Role::Submenu, "logStyleMenu", "&Log style"},
        {Role::LogStyle, "freeInputAction", "&Free input", nullptr,
         [](W& w) { chooseLogStyle(w, LogStyle::FreeInput); }, &W::freeInputAction},
        {Role::LogStyle, "logFieldsAction", "&Log fields", nullptr,
         [](W& w) { chooseLogStyle(w, LogStyle::Fields); }, &W::logFieldsAction},
        {Role::Separator, nullptr},
        {Role::Toggle, "cncCheckAction", "&C/NC check", nullptr,
         [](W& w) { w.state_.CNCCheck = w.cncCheckAction->isChecked(); }, &W::cncCheckAction},
        {Role::Separator, nullptr},
        // Its caption and hint tell whether it receives (ShowNetworkContactsState).
        {Role::Toggle, "networkContactsAction", nullptr, nullptr,
         [](W& w) { w.station_.SetNetworkContacts(w.networkContactsAction->isChecked()); },
         &W::networkContactsAction},
        {Role::Menu, "helpMenu", "&Help"},
        {Role::Command, "viewPageAction", "&View vaktos page", "Open browser at Dovaze page",
         [](W& w) { w.OpenLink(link("/dxp/dovaze/index.php")); }},
        {Role::Separator, nullptr},
        {Role::Command, "helpPageAction", "&Vakto help", "Open browser help for Vakto client program help",
         [](W& w) { w.OpenLink(link("/qx7k/software/vakto/index.htm")); }},
        {Role::Command, "firewallHelpAction", "&Firewall help",
         "Open browser help for Vakto client program help, firewall bookmark",
         [](W& w) { w.OpenLink(link("/qx7k/software/vakto/index.htm#firewall")); }},
        {Role::Command, "dnsHelpAction", "&DNS help",
         "Open browser help for Vakto client program help, DNS bookmark",
         [](W& w) { w.OpenLink(link("/qx7k/software/vakto/index.htm#dns")); }},
        {Role::Command, "gprsHelpAction", "&GPRS help",
         "Open browser help for Vakto client program help, GPRS bookmark",
         [](W& w) { w.OpenLink(link("/qx7k/software/vakto/index.htm#gprs")); }},
        {Role::Separator, nullptr},
        {Role::Command, "dxpeditionsAction", "VUSHF &DX-peditions", "Open browser to see VUSHF DX-peditions",
         [](W& w) { w.OpenLink(link("/dxp")); }},
        {Role::Separator, nullptr},
        {Role::Command, "aboutAction", "&About Vakto", "The version, the Qt it runs on, the home page and the files",
         [](W& w) {
             AboutDialog about(w.station_.JournalFiles().Folder(), w.station_.SettingsPath(), &w);
             CentreOnOwner(&about);
             about.exec();
             w.inputEdit->setFocus();
         }},
        {Role::BarCommand, "homePageAction", "Q&X7K", "Go to QX7K's home page",
         [](W& w) { w.OpenLink(link("/qx7k")); }, &W::homePageAction},
    };

    // Exclusive items: Qt keeps one checked (or, for the font size and the refresh rate, none).
    fontSizeActions = new QActionGroup(this);
    fontSizeActions->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    logStyleActions = new QActionGroup(this);
    refreshActions = new QActionGroup(this);
    refreshActions->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    QMenu* menu = nullptr;     // the menu the rows go to
    QMenu* topMenu = nullptr;  // the menu bar's menu a submenu belongs to
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        if (row.role == Role::Menu || row.role == Role::Submenu) {
            QMenu* parentMenu = row.role == Role::Submenu ? topMenu : nullptr;
            menu = parentMenu != nullptr ? parentMenu->addMenu(caption) : mainMenuBar->addMenu(caption);
            if (parentMenu == nullptr) topMenu = menu;
            menu->setObjectName(name);
            menu->menuAction()->setObjectName(name);
            menu->setToolTipsVisible(true);
            continue;
        }
        if (row.role == Role::Separator) {
            topMenu->addSeparator();
            continue;
        }
        // The items after a submenu's own items go back to its menu.
        QAction* action = nullptr;
        if (row.role == Role::BarCommand)
            action = mainMenuBar->addAction(caption);
        else if (row.role == Role::FontSize || row.role == Role::LogStyle)
            action = menu->addAction(caption);
        else
            action = topMenu->addAction(caption);
        action->setObjectName(name);
        action->setParent(this);
        if (row.hint != nullptr) action->setToolTip(QString::fromUtf8(row.hint));
        if (row.member != nullptr) this->*row.member = action;
        QActionGroup* group = row.role == Role::FontSize   ? fontSizeActions
                              : row.role == Role::LogStyle ? logStyleActions
                              : row.role == Role::Refresh  ? refreshActions
                                                           : nullptr;
        if (group != nullptr || row.role == Role::Toggle) action->setCheckable(true);
        if (group != nullptr) group->addAction(action);
        if (row.role == Role::FontSize) action->setData(row.points);
        connect(action, &QAction::triggered, this, [this, run = row.run] { Handle([&] { run(*this); }); });
    }
    networkContactsAction->setText(NetworkContactsCaption);
    networkContactsAction->setToolTip(NetworkContactsHint);
    refresh15sAction->setVisible(false);
    freeInputAction->setChecked(true);
    // A menu bar shows no tooltips of its own; the window shows the hint of a command placed
    // directly on it.
    mainMenuBar->installEventFilter(this);
}

}  // namespace vakto
