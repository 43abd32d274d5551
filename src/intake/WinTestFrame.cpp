#include "intake/WinTestFrame.h"

namespace vakto {
namespace {

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<WinTestFrame> Fail(QString* why, const char* reason) {
    if (why) *why = QString::fromLatin1(reason);
    return std::nullopt;
}

}  // namespace

quint8 WinTestChecksum(QByteArrayView bytes) {
    unsigned sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    return static_cast<quint8>((sum | 0x80u) & 0xffu);
}

bool LooksLikeWinTestFrame(QByteArrayView datagram) {
    // The longest type name known is a few letters; a long run is no frame.
    qsizetype i = 0;
    while (i < datagram.size() && i <= 32 && (IsUpper(datagram[i]) || (i > 0 && (IsDigit(datagram[i]) || datagram[i] == '_'))))
        ++i;
    return i > 0 && i + 1 < datagram.size() && datagram[i] == ':' && datagram[i + 1] == ' ';
}

std::optional<WinTestFrame> ReadWinTestFrame(QByteArrayView datagram, QString* why) {
    if (!LooksLikeWinTestFrame(datagram)) return Fail(why, "not a Win-Test frame");
    QByteArrayView body = datagram;
    // The checksum always has its top bit set, so a NUL at the end can only be the one after it.
    if (!body.isEmpty() && body.back() == '\0') body.chop(1);
    if (body.size() < 2) return Fail(why, "Win-Test frame cut short");
    const quint8 checksum = static_cast<quint8>(body.back());
    body.chop(1);
    if (WinTestChecksum(body) != checksum) return Fail(why, "Win-Test frame with a wrong checksum");

    WinTestFrame frame;
    const qsizetype colon = body.indexOf(':');
    frame.type = body.first(colon).toByteArray();
    qsizetype i = colon + 1;
    const qsizetype n = body.size();
    while (true) {
        while (i < n && IsBlank(body[i])) ++i;
        if (i >= n) break;
        WinTestField field;
        if (body[i] == '"') {
            field.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = body[i];
                if (c == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (c != '\\') {
                    field.bytes += c;
                    ++i;
                    continue;
                }
                // An escape: three octal digits are one byte; any other character stands for
                // itself (\" and \\).
                if (i + 1 >= n) return Fail(why, "Win-Test frame ends inside an escape");
                if (IsOctal(body[i + 1])) {
                    if (i + 3 >= n || !IsOctal(body[i + 2]) || !IsOctal(body[i + 3]))
                        return Fail(why, "Win-Test frame with a broken octal escape");
                    const int value = (body[i + 1] - '0') * 64 + (body[i + 2] - '0') * 8 + (body[i + 3] - '0');
                    if (value > 255) return Fail(why, "Win-Test frame with a broken octal escape");
                    field.bytes += static_cast<char>(value);
                    i += 4;
                } else {
                    field.bytes += body[i + 1];
                    i += 2;
                }
            }
            if (!closed) return Fail(why, "Win-Test frame with an unclosed text field");
            // A text field ends at its quote; a field glued to it is no frame of Win-Test's.
            if (i < n && !IsBlank(body[i])) return Fail(why, "Win-Test frame with a text field not followed by a blank");
        } else {
            while (i < n && !IsBlank(body[i])) {
                if (body[i] == '"') return Fail(why, "Win-Test frame with a quote inside a number");
                field.bytes += body[i];
                ++i;
            }
        }
        frame.fields.append(std::move(field));
    }
    return frame;
}

}  // namespace vakto
