#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The frames Win-Test's stations broadcast to each other over UDP, read from one datagram:
//   TYPE: "from" "to" field field ...
// then one checksum byte and often a NUL. Text fields stand in double quotes, with \" for a quote
// and a backslash and three octal digits for a byte above 127; numbers stand bare. Pure functions
// over bytes: no sockets, no files.
namespace vakto {

struct WinTestField {
    QByteArray bytes;     // the value, escapes decoded (Windows-1252 text for a quoted field)
    bool quoted = false;  // it stood in double quotes (text), else bare (a number)
};

struct WinTestFrame {
    QByteArray type;             // "ADDQSO", "GAB", ...
    QList<WinTestField> fields;  // every field after the type: from, to, then the frame's own
};

// The checksum byte Win-Test puts after the frame's bytes: their sum, modulo 256, with the top bit
// set.
quint8 WinTestChecksum(QByteArrayView bytes);

// The datagram starts as a Win-Test frame does: an upper-case name, a colon and a blank.
bool LooksLikeWinTestFrame(QByteArrayView datagram);

// Reads one frame: the checksum must match (the NUL after it may be there or not), every quoted
// field must close, and every escape must be one. Anything else gives none, with why. Never
// throws; any content and any size.
std::optional<WinTestFrame> ReadWinTestFrame(QByteArrayView datagram, QString* why = nullptr);

}  // namespace vakto
