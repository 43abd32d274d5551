#include "settings/ServerSettings.h"

#include "common/AnsiText.h"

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

}  // namespace vakto
