#pragma once

#include <QByteArray>
#include <QString>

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

}  // namespace vakto
