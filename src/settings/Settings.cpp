#include "settings/Settings.h"

#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "settings/IdentityKeys.h"
#include "settings/ProfileFile.h"

#include <algorithm>
#include <limits>

namespace vakto {

QString SettingsPathForProgram(const QString& programPath) {
    const qsizetype nameStart =
        std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = programPath.lastIndexOf(u'.');
    // Only a dot inside the file name starts its extension, and not one at its very start.
    const qsizetype baseEnd = dot > nameStart ? dot : programPath.size();
    return programPath.left(baseEnd) + QStringLiteral(".ini");
}

void LoadSettings(const QString& path, StationState& state, SettingsWindow& window) {
    // A file that holds only the callsign stored before the first start counts as new.
    if (!FileExists(path) || HoldsOnlyCallKey(path)) SaveSettings(path, state, window);

    ProfileFile ini(path);
    const QString& s = SettingsSection;
    state.Host = ini.ReadString(s, QStringLiteral("Host"), QString());
    state.Port = ini.ReadInteger(s, QStringLiteral("Port"), 21);
    // Read only, like Host and Port: never written back.
    state.Passive = ini.ReadBool(s, QStringLiteral("Passive"), false);
    state.TLS = ini.ReadBool(s, QStringLiteral("TLS"), false);
    state.TLSFingerprint = ini.ReadString(s, QStringLiteral("TLSFingerprint"), QString());
    state.LeftExt = ini.ReadString(s, QStringLiteral("LeftExt"), QString());
    state.RightExt = ini.ReadString(s, QStringLiteral("RightExt"), QString());
    state.Locator = ini.ReadString(s, QStringLiteral("Locator"), QString());
    state.StartDate = ini.ReadString(s, QStringLiteral("StartDate"), QString());
    if (state.StartDate.isEmpty()) state.StartDate = UtcStamp(UtcForm::Date);
    state.EndDate = ini.ReadString(s, QStringLiteral("EndDate"), QString());
    if (state.EndDate.isEmpty()) state.EndDate = UtcStamp(UtcForm::Date);
    state.MsgCount = ini.ReadInteger(s, QStringLiteral("MsgCount"), 0);
    if (state.MsgCount > 999) state.MsgCount = 0;
    state.AutoConnect = ini.ReadInteger(s, QStringLiteral("AutoConnect"), 0);
    state.FontSize = ini.ReadInteger(s, QStringLiteral("FontSize"), 8);
    if (state.FontSize < 8 || state.FontSize > 12) state.FontSize = 8;
    state.LogStyle = ini.ReadInteger(s, QStringLiteral("LogStyle"), 0);
    state.CNCCheck = ini.ReadBool(s, QStringLiteral("CNCCheck"), false);
    window.SetWindowLeft(ini.ReadInteger(s, QStringLiteral("Left"), 100));
    window.SetWindowTop(ini.ReadInteger(s, QStringLiteral("Top"), 100));
    window.SetWindowHeight(ini.ReadInteger(s, QStringLiteral("Height"), 100));
    window.SetModeIndex(ini.ReadInteger(s, QStringLiteral("Mode"), 0));
    window.SetBandIndex(ini.ReadInteger(s, QStringLiteral("Band"), 0));
    state.NetworkContacts = ini.ReadBool(s, QStringLiteral("NetworkContacts"), false);
    state.ContactsPort = ini.ReadInteger(s, QStringLiteral("ContactsPort"), 2237);
    state.ContactsGroup = ini.ReadString(s, QStringLiteral("ContactsGroup"), QString());
    ini.Close();
}

void RaiseMsgCountToHistory(StationState& state, qsizetype historyRecords) {
    if (historyRecords > state.MsgCount)
        state.MsgCount = static_cast<int>(std::min<qsizetype>(historyRecords, std::numeric_limits<int>::max()));
}

void SaveSettings(const QString& path, const StationState& state, const SettingsWindow& window) {
    ProfileFile ini(path);
    const QString& s = SettingsSection;
    ini.WriteString(s, QStringLiteral("LeftExt"), state.LeftExt);
    ini.WriteString(s, QStringLiteral("RightExt"), state.RightExt);
    ini.WriteString(s, QStringLiteral("Locator"), state.Locator);
    ini.WriteString(s, QStringLiteral("StartDate"), state.StartDate);
    ini.WriteString(s, QStringLiteral("EndDate"), state.EndDate);
    ini.WriteInteger(s, QStringLiteral("MsgCount"), state.MsgCount);
    ini.WriteInteger(s, QStringLiteral("AutoConnect"), state.AutoConnect);
    ini.WriteInteger(s, QStringLiteral("FontSize"), state.FontSize);
    ini.WriteInteger(s, QStringLiteral("LogStyle"), state.LogStyle);
    ini.WriteInteger(s, QStringLiteral("Left"), window.WindowLeft());
    ini.WriteInteger(s, QStringLiteral("Top"), window.WindowTop());
    ini.WriteInteger(s, QStringLiteral("Height"), window.WindowHeight());
    ini.WriteBool(s, QStringLiteral("CNCCheck"), state.CNCCheck);
    ini.WriteInteger(s, QStringLiteral("Mode"), window.ModeIndex());
    ini.WriteInteger(s, QStringLiteral("Band"), window.BandIndex());
    ini.WriteBool(s, QStringLiteral("NetworkContacts"), state.NetworkContacts);
    ini.Close();
}

}  // namespace vakto
