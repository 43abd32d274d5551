#pragma once

#include <QString>

// The settings keys that the program reads before its window starts: the station's callsign
// "Call" and the page server's "Host" (the keyring keeps the password under the host).
namespace vakto {

inline const QString CallKey = QStringLiteral("Call");

// The "Call" value of section [Vakto], trimmed; empty when the file or the key is missing.
QString ReadCallKey(const QString& settingsPath);

// Stores the callsign as "Call": an existing "Call" line is replaced where it stands, else the
// line is added at the end of the section; every other line stays as it was. A file that does
// not exist yet is created holding only this key (the start then writes the other keys as on a
// first start). Throws VaktoError "Unable to write to <path>" when the file cannot be written.
void WriteCallKey(const QString& settingsPath, const QString& call);

// True when the file holds the "Call" key and nothing else but its section line and blank
// lines: a file the program made for the callsign alone, before its first start.
bool HoldsOnlyCallKey(const QString& settingsPath);

// The page server's host: "Host" from the settings file, else the build's default host.
QString ServerHostFor(const QString& settingsPath);
// The host to log in to for a "Host" value as read: the value, or the build's default host when
// it is empty.
QString HostOrDefault(const QString& host);

}  // namespace vakto
