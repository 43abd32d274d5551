#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text crosses every file and the FTP wire as Windows-1252 bytes with CR LF line ends and no
// byte-order mark. Inside the program it is a QString; these functions are the boundary.
namespace vakto {

// Every character outside Windows-1252 becomes "?". Each character gives exactly one byte.
QByteArray ToAnsi(const QString& text);
// Every byte maps to one character; the five bytes Windows-1252 leaves undefined map to the
// C1 control characters of the same value, so that FromAnsi and ToAnsi round-trip any bytes.
QString FromAnsi(const QByteArray& bytes);
// Number of bytes the text takes in Windows-1252.
qsizetype AnsiLength(const QString& text);
// Every character of the text has a byte in Windows-1252 (ToAnsi turns none into "?").
bool IsAnsiText(const QString& text);

// Removes every leading and trailing character whose code is 32 (blank) or less.
QString TrimControls(const QString& text);
// A line break can never get into a record: each CR or LF becomes a blank.
QString WithoutLineBreaks(const QString& text);

// The index of the first CR or LF in bytes[from, size), or size when there is none. Looks at
// eight bytes at a time.
qsizetype FindLineEnd(const char* bytes, qsizetype from, qsizetype size);

// The one line rule of every file: a line ends at CR LF, at a lone CR or at a lone LF; a final
// line end does not start another line, so empty bytes have no lines. Hands each line of
// bytes[0, size) to visit(first byte, length), without its line end.
template <typename Visit>
void ForEachLineIn(const char* bytes, qsizetype size, Visit&& visit) {
    qsizetype start = 0;
    while (start < size) {
        const qsizetype end = FindLineEnd(bytes, start, size);
        visit(bytes + start, end - start);
        if (end == size) return;
        start = end + 1;
        if (bytes[end] == '\r' && start < size && bytes[start] == '\n') ++start;
    }
}

// Splits file bytes into lines by that rule.
QStringList SplitLines(const QByteArray& bytes);
// A UTF-8 byte-order mark (EF BB BF) at the start of file bytes: 3, its length; else 0. Files are
// written without one; a file edited in a modern editor may start with one.
qsizetype ByteOrderMarkLength(const char* bytes, qsizetype size);
inline qsizetype ByteOrderMarkLength(const QByteArray& bytes) {
    return ByteOrderMarkLength(bytes.constData(), bytes.size());
}
// Every line followed by CR LF.
QByteArray JoinLinesCrLf(const QStringList& lines);

}  // namespace vakto
