#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The settings that decide how the program reaches the page server and whether the password is
// protected on the way: Host, Port, Passive, TLS, TLSFingerprint and TLSData. They are read strictly: a
// value that cannot be read as it stands never turns into the weaker default (a TLS value that is
// not understood is never taken as "off"); the connection then refuses to start and the operator
// is told which key holds which value.
namespace vakto {

// 0 or 1, or true/false, yes/no, on/off in any case; blanks around are allowed. Anything else,
// a comment after the value included, is no switch.
std::optional<bool> ParseSwitch(const QString& text);

// A port number from 1 to 65535 in decimal; blanks around are allowed.
std::optional<int> ParsePort(const QString& text);

// TLSData: whether the posts' data connections are protected when TLS is on. Only a switch that
// says off (0, false, no, off) turns protection off; absent, empty or any value that cannot be
// read keeps them protected, the safe choice.
bool DataProtected(const QString& tlsDataValue);

// A host name or address holds no blank and no control character (a NUL would cut it short).
bool IsUsableHost(const QString& text);

// Parses a SHA-256 fingerprint written in hex, with or without colons (or blanks) between the
// bytes. Empty when the text is not exactly 32 bytes of hex.
QByteArray ParseSha256Fingerprint(const QString& text);

// A value as a message may show it: control characters as \xNN, the rest as it is.
QString ShownValue(const QString& text);

// The page-server keys as the operator sets them in Setup, "Page server": texts as typed,
// switches as ticked. A new switch is one member here and one row in ServerSwitchKeys.
struct ServerValues {
    QString host;         // empty: the build's host
    QString port;         // empty: 21
    bool passive = false;
    bool tls = false;
    bool tlsData = true;  // with TLS, the posts' data connections protected too
    QString fingerprint;  // empty: the system's certificate store decides
};

// The switches and their keys, in the order they are written.
struct ServerSwitchKey {
    const char* key;
    bool ServerValues::*member;
};
inline constexpr ServerSwitchKey ServerSwitchKeys[] = {
    {"Passive", &ServerValues::passive},
    {"TLS", &ServerValues::tls},
    {"TLSData", &ServerValues::tlsData},
};

// Why the values cannot be used, one line a key, in the words of the settings' own check;
// empty when they can.
QStringList ServerValuesProblems(const ServerValues& values);

// Writes Host, Port, the switches and TLSFingerprint into the settings file at once, each
// where it stands (or at the end of the section); every other line stays as it was. Throws
// VaktoError "Unable to write to <path>" when the file cannot be written.
void WriteServerSettings(const QString& path, const ServerValues& values);

}  // namespace vakto
