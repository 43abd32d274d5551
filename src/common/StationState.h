#pragma once

#include <QString>
#include <QStringList>

namespace vakto {

// The states below are stored as these integers in the settings file, so the values never
// change. A settings file may hold another number; it is kept as it is (an enum with a fixed
// underlying type holds any int) and means what the rules that read it say.
enum class InputTarget : int { Blog = 1, Log = 2 };
enum class LogStyle : int { FreeInput = 0, Fields = 1 };
enum class AutoConnect : int { Off = 0, On = 1 };
// The menu item's click: any value other than Off (a settings file may hold 2) turns it off.
constexpr AutoConnect Toggled(AutoConnect value) { return value != AutoConnect::Off ? AutoConnect::Off : AutoConnect::On; }

// The one set of station and connection values that every part of the program reads and
// writes; it lives for the whole run. Everything the settings file writes starts zero or empty.
struct StationState {
    QString StationCall;     // the DX-pedition's callsign, provisioned before start
    QString ServerPassword;  // held in memory only: never written, logged or shown
    QString UploadBase;      // lower-case StationCall, "/" replaced by "_"; set by StartUp
    QString DecoratedCall;   // set when the information dialog closes with OK; never saved

    // Why the page server may not be reached this run: each entry names a settings key and the
    // value that cannot be used as it stands, or says that the settings file cannot be read.
    // While it holds anything, no connection starts.
    QStringList ConnectionBlocked;
    // The settings file exists but cannot be read: the system's reason. The file is then not
    // written at exit, so that nothing in it is lost.
    QString SettingsUnreadable;

    QString Host;  // empty: the FTP client's built-in host
    int Port = 21;
    bool Passive = false;    // passive data connections (EPSV, else PASV)
    bool TLS = false;        // explicit TLS on the control and data connections
    QString TLSFingerprint;  // SHA-256 of the one accepted server certificate; empty: the store
    // With TLS: the posts' data connections protected too (TLSData absent, 1 or unreadable);
    // false (TLSData=0) asks for clear data connections while the control connection stays TLS.
    bool TLSData = true;

    QString LeftExt;
    QString RightExt;
    QString Locator;
    QString StartDate;  // YYYY-MM-DD
    QString EndDate;

    int MsgCount = 0;     // 0..999 when loaded, no upper bound during a run
    vakto::AutoConnect AutoConnect = vakto::AutoConnect::Off;
    int FontSize = 0;     // 8..12 once loaded
    vakto::LogStyle LogStyle = vakto::LogStyle::FreeInput;
    bool CNCCheck = false;

    // Contacts announced by the station's logging programs over UDP ("NetworkContacts" is saved;
    // port and multicast group are read only, like Host and Port).
    bool NetworkContacts = false;
    int ContactsPort = 2237;
    QString ContactsGroup;  // empty: the loopback port only
    QString ContactsListen; // the address the port is bound on; empty: 127.0.0.1
    int LoggerPort = 12060; // N1MM Logger+'s and DXLog.net's port beside it, on the same address; 0: none
    int WinTestPort = 9871; // Win-Test's port, on every IPv4 address; 0: none

    vakto::InputTarget InputTarget = vakto::InputTarget::Blog;
};

}  // namespace vakto
