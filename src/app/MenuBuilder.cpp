#include "app/MenuBuilder.h"

#include "app/NetworkContacts.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolTip>

namespace vakto {

namespace {

// A menu bar shows no tooltips of its own: this shows the hint of a command placed directly on
// it.
class MenuBarHints : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* bar = qobject_cast<QMenuBar*>(watched);
        if (bar == nullptr || event->type() != QEvent::ToolTip) return QObject::eventFilter(watched, event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const QAction* action = bar->actionAt(help->pos());
        if (action && !action->menu() && !action->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), action->toolTip(), bar);
        else
            QToolTip::hideText();
        return true;
    }
};

enum class Role {
    Menu,        // a menu: its items follow
    Submenu,     // a menu within the menu above it
    Separator,
    Command,     // an item that runs its command
    Toggle,      // a check mark that its command reads
    FontSize,    // one of fontSizes; points is its size
    LogStyle,    // one of logStyles
    Refresh,     // one of refreshRates
    BarCommand,  // a command directly on the menu bar
};

struct Row {
    Role role;
    const char* name;
    const char* caption = nullptr;
    const char* hint = nullptr;
    QAction* MainMenu::*item = nullptr;
    int points = 0;
};

// Every item of the menu bar in one table, in its order: where it sits, its caption and hint.
constexpr Row Rows[] = {
    {Role::Menu, "fileMenu", "&File"},
    {Role::Command, "deleteOutgoingAction", "Delete &outgoing", "Delete outgoing messages",
     &MainMenu::deleteOutgoing},
    {Role::Command, "deleteHistoryAction", "Delete &history", "Delete blog and log history",
     &MainMenu::deleteHistory},
    {Role::Command, "deleteAdifLogAction", "Delete &ADIF log", nullptr, &MainMenu::deleteAdifLog},
    {Role::Separator, nullptr},
    {Role::Command, "deleteAllAction", "Delete &all", "Delete on server history and outgoing files",
     &MainMenu::deleteAll},
    {Role::Menu, "internetMenu", "&Internet"},
    {Role::Command, "specialMessageAction", "&Special Dovaze message", nullptr, &MainMenu::specialMessage},
    {Role::Separator, nullptr},
    {Role::Command, "setInformationAction", "Set &information", "Set DX-pedition information",
     &MainMenu::setInformation},
    {Role::Separator, nullptr},
    // Only the home stations may set the page to refresh every 15 seconds: shown at start-up.
    {Role::Refresh, "refresh15sAction", "&Refresh 15 s", "Set web page refresh rate to 15 s",
     &MainMenu::refresh15s},
    {Role::Refresh, "refresh3minAction", "Refresh &3 min", "Set web page refresh rate to 3 min",
     &MainMenu::refresh3min},
    {Role::Refresh, "noRefreshAction", "&No refresh", "Disable web page refresh", &MainMenu::noRefresh},
    {Role::Menu, "setupMenu", "Set&up"},
    {Role::Command, "pageServerAction", "&Page server\u2026", "Set the page server: host, port, TLS, passive mode",
     &MainMenu::pageServer},
    {Role::Separator, nullptr},
    {Role::Toggle, "autoConnectAction", "&Auto connect", nullptr, &MainMenu::autoConnect},
    {Role::Separator, nullptr},
    {Role::Submenu, "fontSizeMenu", "&Font size"},
    {Role::FontSize, "fontSize8Action", "8", nullptr, &MainMenu::fontSize8, 8},
    {Role::FontSize, "fontSize10Action", "10", nullptr, &MainMenu::fontSize10, 10},
    {Role::FontSize, "fontSize12Action", "12", nullptr, &MainMenu::fontSize12, 12},
    {Role::Separator, nullptr},
    {Role::Submenu, "logStyleMenu", "&Log style"},
    {Role::LogStyle, "freeInputAction", "&Free input", nullptr, &MainMenu::freeInput},
    {Role::LogStyle, "logFieldsAction", "&Log fields", nullptr, &MainMenu::logFields},
    {Role::Separator, nullptr},
    {Role::Toggle, "cncCheckAction", "&C/NC check", nullptr, &MainMenu::cncCheck},
    {Role::Separator, nullptr},
    // Its caption and hint tell whether it receives; the window keeps them up to date.
    {Role::Toggle, "networkContactsAction", nullptr, nullptr, &MainMenu::networkContacts},
    {Role::Menu, "helpMenu", "&Help"},
    {Role::Command, "viewPageAction", "&View vaktos page", "Open browser at Dovaze page", &MainMenu::viewPage},
    {Role::Separator, nullptr},
    {Role::Command, "helpPageAction", "&Vakto help", "Open browser help for Vakto client program help",
     &MainMenu::helpPage},
    {Role::Command, "firewallHelpAction", "&Firewall help",
     "Open browser help for Vakto client program help, firewall bookmark", &MainMenu::firewallHelp},
    {Role::Command, "dnsHelpAction", "&DNS help", "Open browser help for Vakto client program help, DNS bookmark",
     &MainMenu::dnsHelp},
    {Role::Command, "gprsHelpAction", "&GPRS help",
     "Open browser help for Vakto client program help, GPRS bookmark", &MainMenu::gprsHelp},
    {Role::Separator, nullptr},
    {Role::Command, "dxpeditionsAction", "VUSHF &DX-peditions", "Open browser to see VUSHF DX-peditions",
     &MainMenu::dxpeditions},
    {Role::Separator, nullptr},
    {Role::Command, "aboutAction", "&About Vakto", "The version, the Qt it runs on, the home page and the files",
     &MainMenu::about},
    {Role::BarCommand, "homePageAction", "Q&X7K", "Go to QX7K's home page", &MainMenu::homePage},
};

}  // namespace

MainMenu BuildMainMenu(QMainWindow& window) {
    MainMenu built;
    QMenuBar* bar = window.menuBar();
    built.bar = bar;
    bar->setObjectName(QStringLiteral("mainMenuBar"));
    // The menu bar keeps the system's menu font; the window font's size follows the font-size
    // menu, which must not change the menu bar's height (and with it the client area).
    QFont menuFont = QApplication::font(bar);
    menuFont.setFamilies(menuFont.families().isEmpty() ? QStringList{menuFont.family()}
                                                       : menuFont.families());
    if (menuFont.pointSizeF() > 0)
        menuFont.setPointSizeF(menuFont.pointSizeF());
    else
        menuFont.setPixelSize(menuFont.pixelSize());
    bar->setFont(menuFont);

    built.fontSizes = new QActionGroup(&window);
    built.fontSizes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    built.logStyles = new QActionGroup(&window);
    built.refreshRates = new QActionGroup(&window);
    built.refreshRates->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    QMenu* menu = nullptr;     // the menu the rows go to
    QMenu* topMenu = nullptr;  // the menu bar's menu a submenu belongs to
    for (const Row& row : Rows) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromUtf8(row.caption);
        if (row.role == Role::Menu || row.role == Role::Submenu) {
            QMenu* parentMenu = row.role == Role::Submenu ? topMenu : nullptr;
            menu = parentMenu != nullptr ? parentMenu->addMenu(caption) : bar->addMenu(caption);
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
            action = bar->addAction(caption);
        else if (row.role == Role::FontSize || row.role == Role::LogStyle)
            action = menu->addAction(caption);
        else
            action = topMenu->addAction(caption);
        action->setObjectName(name);
        action->setParent(&window);
        if (row.hint != nullptr) action->setToolTip(QString::fromUtf8(row.hint));
        built.*row.item = action;
        QActionGroup* group = row.role == Role::FontSize   ? built.fontSizes
                              : row.role == Role::LogStyle ? built.logStyles
                              : row.role == Role::Refresh  ? built.refreshRates
                                                           : nullptr;
        if (group != nullptr || row.role == Role::Toggle) action->setCheckable(true);
        if (group != nullptr) group->addAction(action);
        if (row.role == Role::FontSize) action->setData(row.points);
    }
    built.networkContacts->setText(NetworkContactsCaption);
    built.networkContacts->setToolTip(NetworkContactsHint);
    built.refresh15s->setVisible(false);
    built.freeInput->setChecked(true);
    bar->installEventFilter(new MenuBarHints(bar));
    return built;
}

}  // namespace vakto
