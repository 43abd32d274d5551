#pragma once

#include <QString>
#include <QStringList>

namespace vakto {

// The named values of the integer states below. The settings file and the journal lines carry
// these integers, so the values never change.
namespace InputTarget {
inline constexpr int Blog = 1;  // also the record kind of a blog line
inline constexpr int Log = 2;   // also the record kind of a log line
}  // namespace InputTarget
namespace LogStyle {
inline constexpr int FreeInput = 0;
inline constexpr int Fields = 1;
}  // namespace LogStyle
namespace AutoConnect {
inline constexpr int Off = 0;
inline constexpr int On = 1;
// The menu item's click: any value other than Off (a settings file may hold 2) turns it off.
inline constexpr int Toggled(int value) { return value != Off ? Off : On; }
}  // namespace AutoConnect
namespace Connected {
inline constexpr int No = 0;
inline constexpr int Yes = 1;
}  // namespace Connected
namespace KeepAliveStage {
inline constexpr int NotStarted = 0;  // no log-in yet
inline constexpr int First = 1;       // the NOOP comes at the next tick
inline constexpr int Second = 2;      // the next tick closes the connection
}  // namespace KeepAliveStage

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

    QString LeftExt;
    QString RightExt;
    QString Locator;
    QString StartDate;  // YYYY-MM-DD
    QString EndDate;

    int MsgCount = 0;     // 0..999 when loaded, no upper bound during a run
    int AutoConnect = AutoConnect::Off;
    int FontSize = 0;     // 8..12 once loaded
    int LogStyle = LogStyle::FreeInput;
    bool CNCCheck = false;

    // Contacts announced by the station's logging programs over UDP ("NetworkContacts" is saved;
    // port and multicast group are read only, like Host and Port).
    bool NetworkContacts = false;
    int ContactsPort = 2237;
    QString ContactsGroup;  // empty: the loopback port only
    QString ContactsListen; // the address the port is bound on; empty: 127.0.0.1

    int InputTarget = InputTarget::Blog;
    int Connected = Connected::No;
    int KeepAliveStage = KeepAliveStage::NotStarted;
};

}  // namespace vakto
