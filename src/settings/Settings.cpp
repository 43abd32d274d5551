#include "settings/Settings.h"

#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "settings/IdentityKeys.h"
#include "settings/ProfileFile.h"
#include "settings/ServerSettings.h"
#include "settings/SettingsLog.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace vakto {

QString SettingsPathForProgram(const QString& programPath) {
    const qsizetype nameStart =
        std::max(programPath.lastIndexOf(u'/'), programPath.lastIndexOf(u'\\')) + 1;
    const qsizetype dot = programPath.lastIndexOf(u'.');
    // Only a dot inside the file name starts its extension, and not one at its very start.
    const qsizetype baseEnd = dot > nameStart ? dot : programPath.size();
    return programPath.left(baseEnd) + QStringLiteral(".ini");
}

namespace {

// One key of the settings file: how it is read into the state or the window (its default and
// the adjustment of a value read) and, unless it is read only, how it is written back.
struct SettingsKey {
    QString name;
    std::function<void(const ProfileFile&, const QString& key, StationState&, WindowPlacement&)> read;
    // Empty for a key the program reads but never writes (Host, Port, ...).
    std::function<void(ProfileFile&, const QString& key, const StationState&, const WindowPlacement&)> write;
};

enum class Access { ReadWrite, ReadOnly };

int Unchanged(int value) { return value; }
QString UnchangedText(const QString& value) { return value; }
// An empty date reads as today.
QString TodayWhenEmpty(const QString& value) { return value.isEmpty() ? UtcStamp(UtcForm::Date) : value; }

SettingsKey Text(const char* name, QString StationState::*member, Access access,
                 QString (*adjust)(const QString&) = UnchangedText) {
    SettingsKey k{QLatin1StringView(name),
                  [member, adjust](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                      state.*member = adjust(ini.ReadString(SettingsSection, key, QString()));
                  },
                  {}};
    if (access == Access::ReadWrite)
        k.write = [member](ProfileFile& ini, const QString& key, const StationState& state, const WindowPlacement&) {
            ini.WriteString(SettingsSection, key, state.*member);
        };
    return k;
}

// An integer key; T is int or one of the states stored as an integer.
template <class T>
SettingsKey Number(const char* name, T StationState::*member, T defaultValue, Access access,
                   int (*adjust)(int) = Unchanged) {
    SettingsKey k{QLatin1StringView(name),
                  [member, defaultValue, adjust](const ProfileFile& ini, const QString& key, StationState& state,
                                                 WindowPlacement&) {
                      state.*member =
                          static_cast<T>(adjust(ini.ReadInteger(SettingsSection, key, static_cast<int>(defaultValue))));
                  },
                  {}};
    if (access == Access::ReadWrite)
        k.write = [member](ProfileFile& ini, const QString& key, const StationState& state, const WindowPlacement&) {
            ini.WriteInteger(SettingsSection, key, static_cast<int>(state.*member));
        };
    return k;
}

SettingsKey Flag(const char* name, bool StationState::*member, Access access) {
    SettingsKey k{QLatin1StringView(name),
                  [member](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                      state.*member = ini.ReadBool(SettingsSection, key, false);
                  },
                  {}};
    if (access == Access::ReadWrite)
        k.write = [member](ProfileFile& ini, const QString& key, const StationState& state, const WindowPlacement&) {
            ini.WriteBool(SettingsSection, key, state.*member);
        };
    return k;
}

// The page-server keys are read strictly (settings/ServerSettings.h): a value that is present
// but cannot be used as it stands blocks the connection for the run and says why, instead of
// falling back to a default that may be the weaker choice (clear text for TLS).
void Block(StationState& state, const QString& key, const QString& value, const QString& why) {
    state.ConnectionBlocked << QStringLiteral("%1=\"%2\" %3").arg(key, ShownValue(value), why);
    qCDebug(lcSettings).noquote() << "the connection is blocked:" << state.ConnectionBlocked.last();
}

SettingsKey ServerSwitch(const char* name, bool StationState::*member) {
    return {QLatin1StringView(name),
            [member](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                const QString value = ini.ReadString(SettingsSection, key, QString());
                state.*member = false;
                if (value.isEmpty()) return;
                if (const std::optional<bool> on = ParseSwitch(value))
                    state.*member = *on;
                else
                    Block(state, key, value, QStringLiteral("is not one of 0, 1, true, false, yes, no, on, off"));
            },
            {}};
}

SettingsKey ServerHost() {
    return {QStringLiteral("Host"),
            [](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                state.Host = ini.ReadString(SettingsSection, key, QString());
                if (!state.Host.isEmpty() && !IsUsableHost(state.Host))
                    Block(state, key, state.Host, QStringLiteral("holds a blank or a control character"));
            },
            {}};
}

SettingsKey ServerPort() {
    return {QStringLiteral("Port"),
            [](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                const QString value = ini.ReadString(SettingsSection, key, QString());
                state.Port = 21;
                if (value.isEmpty()) return;
                if (const std::optional<int> port = ParsePort(value))
                    state.Port = *port;
                else
                    Block(state, key, value, QStringLiteral("is not a port number from 1 to 65535"));
            },
            {}};
}

SettingsKey ServerFingerprint() {
    return {QStringLiteral("TLSFingerprint"),
            [](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                state.TLSFingerprint = ini.ReadString(SettingsSection, key, QString());
                if (!state.TLSFingerprint.isEmpty() && ParseSha256Fingerprint(state.TLSFingerprint).isEmpty())
                    Block(state, key, state.TLSFingerprint,
                          QStringLiteral("is not a SHA-256 fingerprint (64 hex digits, colons allowed)"));
            },
            {}};
}

// TLSData: never written, and never blocks the connection; a value that cannot be read keeps the
// data connections protected.
SettingsKey ServerDataProtection() {
    return {QStringLiteral("TLSData"),
            [](const ProfileFile& ini, const QString& key, StationState& state, WindowPlacement&) {
                const QString value = ini.ReadString(SettingsSection, key, QString());
                state.TLSData = DataProtected(value);
                if (!value.isEmpty() && !ParseSwitch(value))
                    qCDebug(lcSettings) << "TLSData is not a switch; the data connections stay protected:"
                                        << ShownValue(value);
            },
            {}};
}

SettingsKey WindowNumber(const char* name, int WindowPlacement::*member, int defaultValue) {
    return {QLatin1StringView(name),
            [member, defaultValue](const ProfileFile& ini, const QString& key, StationState&, WindowPlacement& window) {
                window.*member = ini.ReadInteger(SettingsSection, key, defaultValue);
            },
            [member](ProfileFile& ini, const QString& key, const StationState&, const WindowPlacement& window) {
                ini.WriteInteger(SettingsSection, key, window.*member);
            }};
}

// Every key the program knows. The written keys go to the file in this order; the read-only
// ones are never written, so a line the operator put there stays as it was.
const std::vector<SettingsKey>& SettingsKeys() {
    using W = WindowPlacement;
    constexpr auto RO = Access::ReadOnly;
    constexpr auto RW = Access::ReadWrite;
    static const std::vector<SettingsKey> keys{
        ServerHost(),
        ServerPort(),
        ServerSwitch("Passive", &StationState::Passive),
        ServerSwitch("TLS", &StationState::TLS),
        ServerFingerprint(),
        ServerDataProtection(),
        Text("LeftExt", &StationState::LeftExt, RW),
        Text("RightExt", &StationState::RightExt, RW),
        Text("Locator", &StationState::Locator, RW),
        Text("StartDate", &StationState::StartDate, RW, TodayWhenEmpty),
        Text("EndDate", &StationState::EndDate, RW, TodayWhenEmpty),
        // The counter starts again at 0 above 999.
        Number("MsgCount", &StationState::MsgCount, 0, RW, [](int v) { return v > 999 ? 0 : v; }),
        Number("AutoConnect", &StationState::AutoConnect, AutoConnect::Off, RW),
        Number("FontSize", &StationState::FontSize, 8, RW, [](int v) { return v < 8 || v > 12 ? 8 : v; }),
        Number("LogStyle", &StationState::LogStyle, LogStyle::FreeInput, RW),
        WindowNumber("Left", &W::left, 100),
        WindowNumber("Top", &W::top, 100),
        WindowNumber("Height", &W::height, 100),
        Flag("CNCCheck", &StationState::CNCCheck, RW),
        WindowNumber("Mode", &W::modeIndex, 0),
        WindowNumber("Band", &W::bandIndex, 0),
        Flag("NetworkContacts", &StationState::NetworkContacts, RW),
        Number("ContactsPort", &StationState::ContactsPort, 2237, RO),
        Text("ContactsGroup", &StationState::ContactsGroup, RO),
        Text("ContactsListen", &StationState::ContactsListen, RO),
        // 0 turns the port off.
        Number("LoggerPort", &StationState::LoggerPort, 12060, RO),
        Number("WinTestPort", &StationState::WinTestPort, 9871, RO),
    };
    return keys;
}

}  // namespace

void LoadSettings(const QString& path, StationState& state, WindowPlacement& window) {
    state.ConnectionBlocked.clear();
    state.SettingsUnreadable.clear();
    // A file that holds only the callsign stored before the first start counts as new. Anything
    // else at the path (a file that cannot be read, a folder) is never written over.
    if (!QFileInfo::exists(path) || HoldsOnlyCallKey(path)) {
        qCDebug(lcSettings) << "a new settings file is made:" << path;
        try {
            SaveSettings(path, state, window);
        } catch (const VaktoError& error) {
            // Unless nothing is there at all, a file with page-server keys may be (behind a
            // folder that may not be searched, a link to a share that is not mounted): its keys
            // are unknown, so this run stays offline, as with a file that cannot be read.
            if (!platform::NothingAt(path)) {
                state.SettingsUnreadable = error.reason();
                state.ConnectionBlocked << QStringLiteral("the settings file %1 cannot be read: %2")
                                               .arg(path, state.SettingsUnreadable);
            }
            throw;
        }
    }

    ProfileFile ini(path);
    if (ini.Unreadable()) {
        // The page-server keys in it are unknown: the program must not fall back to the built-in
        // host in clear text. It works offline until it is started with a readable file.
        state.SettingsUnreadable = ini.UnreadableReason();
        qCDebug(lcSettings) << "the settings file cannot be read:" << path << state.SettingsUnreadable;
        state.ConnectionBlocked << QStringLiteral("the settings file %1 cannot be read: %2")
                                       .arg(path, state.SettingsUnreadable);
    }
    for (const SettingsKey& key : SettingsKeys()) key.read(ini, key.name, state, window);
    ini.Close();
}

void RaiseMsgCountToHistory(StationState& state, qsizetype historyRecords) {
    if (historyRecords > state.MsgCount)
        state.MsgCount = static_cast<int>(std::min<qsizetype>(historyRecords, std::numeric_limits<int>::max()));
}

void SaveSettings(const QString& path, const StationState& state, const WindowPlacement& window) {
    ProfileFile ini(path);
    for (const SettingsKey& key : SettingsKeys())
        if (key.write) key.write(ini, key.name, state, window);
    ini.Close();
}

}  // namespace vakto
