#pragma once

class QAction;
class QActionGroup;
class QMainWindow;
class QMenuBar;

namespace vakto {

// The main window's menu bar and its items, every one named for tests and screen readers. What
// an item does is the window's to connect.
struct MainMenu {
    QMenuBar* bar = nullptr;
    // Exclusive items: Qt keeps one checked (or, for the font size and the refresh rate, none).
    QActionGroup* fontSizes = nullptr;     // 8, 10, 12; each item's data is its size
    QActionGroup* logStyles = nullptr;     // free input, log fields
    QActionGroup* refreshRates = nullptr;  // 15 s, 3 min, none: as the last refresh record says

    // File
    QAction* deleteOutgoing = nullptr;
    QAction* deleteHistory = nullptr;
    QAction* deleteAdifLog = nullptr;
    QAction* deleteAll = nullptr;
    // Internet
    QAction* specialMessage = nullptr;
    QAction* setInformation = nullptr;
    QAction* refresh15s = nullptr;  // hidden until the start-up shows it to a home station
    QAction* refresh3min = nullptr;
    QAction* noRefresh = nullptr;
    // Setup
    QAction* pageServer = nullptr;
    QAction* autoConnect = nullptr;
    QAction* fontSize8 = nullptr;
    QAction* fontSize10 = nullptr;
    QAction* fontSize12 = nullptr;
    QAction* freeInput = nullptr;
    QAction* logFields = nullptr;
    QAction* cncCheck = nullptr;
    QAction* networkContacts = nullptr;
    // Help, and the command on the bar itself
    QAction* viewPage = nullptr;
    QAction* helpPage = nullptr;
    QAction* firewallHelp = nullptr;
    QAction* dnsHelp = nullptr;
    QAction* gprsHelp = nullptr;
    QAction* dxpeditions = nullptr;
    QAction* about = nullptr;
    QAction* homePage = nullptr;
};

// Builds the window's menu bar with every item in its place, caption and hint; the items belong
// to the window.
MainMenu BuildMainMenu(QMainWindow& window);

}  // namespace vakto
