#include "settings/ServerSettings.h"

#include "common/AnsiText.h"
#include "settings/ProfileFile.h"

namespace vakto {

std::optional<bool> ParseSwitch(const QString& text) {
    const QString value = TrimControls(text).toLower();
    if (value == u"1" || value == u"true" || value == u"yes" || value == u"on") return true;
    if (value == u"0" || value == u"false" || value == u"no" || value == u"off") return false;
    return std::nullopt;
}

bool DataProtected(const QString& tlsDataValue) {
    const std::optional<bool> on = ParseSwitch(tlsDataValue);
    return !on.has_value() || *on;
}

std::optional<int> ParsePort(const QString& text) {
    const QString value = TrimControls(text);
    if (value.isEmpty() || value.size() > 5) return std::nullopt;
    int port = 0;
    for (QChar c : value) {
        if (c < u'0' || c > u'9') return std::nullopt;
        port = port * 10 + (c.unicode() - u'0');
    }
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

bool IsUsableHost(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() <= 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() < 0xA0) ||
            c.isSpace())
            return false;
    return true;
}

QByteArray ParseSha256Fingerprint(const QString& text) {
    QByteArray hex;
    for (QChar c : text) {
        if (c == QLatin1Char(':') || c.isSpace()) continue;
        if (c.unicode() > 127) return {};
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f')) &&
            !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return {};
        hex += static_cast<char>(c.unicode());
    }
    if (hex.size() != 64) return {};
    return QByteArray::fromHex(hex);
}

QString ShownValue(const QString& text) {
    QString shown;
    for (QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QStringList ServerValuesProblems(const ServerValues& values) {
    QStringList problems;
    const QString host = values.host.trimmed();
    if (!host.isEmpty() && !IsUsableHost(host))
        problems << QStringLiteral("Host \"%1\" holds a blank or a control character").arg(ShownValue(host));
    if (!values.port.trimmed().isEmpty() && !ParsePort(values.port))
        problems << QStringLiteral("Port \"%1\" is not a port number from 1 to 65535").arg(ShownValue(values.port));
    if (!values.fingerprint.trimmed().isEmpty() && ParseSha256Fingerprint(values.fingerprint).isEmpty())
        problems << QStringLiteral("The fingerprint is not a SHA-256 fingerprint (64 hex digits, colons allowed)");
    return problems;
}

void WriteServerSettings(const QString& path, const ServerValues& values) {
    const QString section = QStringLiteral("Vakto");
    ProfileFile ini(path);
    ini.WriteString(section, QStringLiteral("Host"), values.host.trimmed());
    ini.WriteString(section, QStringLiteral("Port"), values.port.trimmed());
    for (const ServerSwitchKey& s : ServerSwitchKeys)
        ini.WriteString(section, QString::fromLatin1(s.key), values.*s.member ? QStringLiteral("1") : QStringLiteral("0"));
    ini.WriteString(section, QStringLiteral("TLSFingerprint"), values.fingerprint.trimmed());
    ini.Close();
}

}  // namespace vakto
