/*
 * Reads and writes single settings values, with a fresh ProfileFile for each call, so no value is
 * cached here between calls. The check for a callsign-only file goes through the raw lines
 * instead, since a lookup by key cannot show what else the file holds.
 */
#include "settings/IdentityKeys.h"

#include "BuildConfig.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <QRegularExpression>

namespace vakto {

QString ReadCallKey(const QString& settingsPath) {
    return ProfileFile(settingsPath).ReadString(SettingsSection, CallKey, QString());
}

void WriteCallKey(const QString& settingsPath, const QString& call) {
    ProfileFile ini(settingsPath);
    ini.WriteString(SettingsSection, CallKey, call);
    // WriteString changes the lines in memory; Close writes them out and throws on failure.
    ini.Close();
}

bool HoldsOnlyCallKey(const QString& settingsPath) {
    if (!FileExists(settingsPath)) return false;
    QStringList lines;
    try {
        lines = ReadTextLines(settingsPath);
    } catch (const VaktoError&) {
        return false;
    }
    static const QRegularExpression section(QStringLiteral("^\\s*\\[\\s*vakto\\s*\\]\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    // The value is not looked at: "Call=" alone still counts.
    static const QRegularExpression call(QStringLiteral("^\\s*call\\s*="),
                                         QRegularExpression::CaseInsensitiveOption);
    bool sectionSeen = false;
    bool callSeen = false;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        // A second section line, or a "Call" line above the section, ends in false; a repeated
        // "Call" line passes.
        if (!sectionSeen && section.match(line).hasMatch()) {
            sectionSeen = true;
        } else if (sectionSeen && call.match(line).hasMatch()) {
            callSeen = true;
        } else {
            return false;
        }
    }
    return callSeen;
}

QString ServerHostFor(const QString& settingsPath) {
    const QString host =
        ProfileFile(settingsPath).ReadString(SettingsSection, QStringLiteral("Host"), QString());
    // A missing file, a missing key and a blank "Host=" all arrive here as empty.
    return HostOrDefault(host);
}

QString HostOrDefault(const QString& host) {
    return host.isEmpty() ? QString::fromLatin1(build::DefaultFtpHost) : host;
}

}  // namespace vakto
