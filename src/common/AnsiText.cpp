#include "common/AnsiText.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vakto {
namespace {

// Bytes 0x80 to 0x9F of Windows-1252; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char ByteFor(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<char>(unit);
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}

// Eight bytes at a time: a word is looked at byte by byte only when one of its bytes may be of
// interest, which in a history file (ASCII text, a line end every fifty bytes) is seldom.
constexpr std::uint64_t Ones = 0x0101010101010101ULL;
constexpr std::uint64_t HighBits = 0x8080808080808080ULL;

std::uint64_t Word(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Non-zero when some byte of the word is zero (may also flag a byte above a zero byte, so a hit
// is confirmed byte by byte).
constexpr std::uint64_t HasZeroByte(std::uint64_t word) { return (word - Ones) & ~word & HighBits; }

// The bytes 0x80 to 0x9F are the only ones that do not map to the Latin-1 character of the same
// value; bytes below 0x80 can be skipped eight at a time.
void FixHighControls(const char* bytes, qsizetype size, QString& text) {
    qsizetype i = 0;
    while (i + 8 <= size && (Word(bytes + i) & HighBits) == 0) i += 8;
    QChar* data = nullptr;
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0) {
            if (data == nullptr) data = text.data();
            data[i] = QChar(HighControls[b - 0x80]);
        }
    }
}

QString DecodeAnsi(const char* bytes, qsizetype size) {
    QString text = QString::fromLatin1(bytes, size);
    FixHighControls(bytes, size, text);
    return text;
}

}  // namespace

QByteArray ToAnsi(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append('?');  // one character outside the code page, one "?"
            ++i;
            continue;
        }
        out.append(ByteFor(c.unicode()));
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes) { return DecodeAnsi(bytes.constData(), bytes.size()); }

qsizetype AnsiLength(const QString& text) { return ToAnsi(text).size(); }

bool IsAnsiText(const QString& text) {
    for (const QChar c : text)
        if (c.isSurrogate() || (ByteFor(c.unicode()) == '?' && c != u'?')) return false;
    return true;
}

QString TrimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32) ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32) --end;
    if (begin == 0 && end == text.size()) return text;
    return text.mid(begin, end - begin);
}

QString WithoutLineBreaks(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c == u'\r' || c == u'\n') c = u' ';
    return out;
}

qsizetype FindLineEnd(const char* bytes, qsizetype from, qsizetype size) {
    constexpr std::uint64_t CrBytes = Ones * '\r';
    constexpr std::uint64_t LfBytes = Ones * '\n';
    qsizetype i = from;
    while (i + 8 <= size) {
        const std::uint64_t word = Word(bytes + i);
        if ((HasZeroByte(word ^ CrBytes) | HasZeroByte(word ^ LfBytes)) != 0) break;
        i += 8;
    }
    for (; i < size; ++i)
        if (bytes[i] == '\r' || bytes[i] == '\n') return i;
    return size;
}

QStringList SplitLines(const QByteArray& bytes) {
    QStringList lines;
    ForEachLineIn(bytes.constData(), bytes.size(),
                  [&lines](const char* line, qsizetype length) { lines.append(DecodeAnsi(line, length)); });
    return lines;
}

qsizetype ByteOrderMarkLength(const char* bytes, qsizetype size) {
    return size >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF' ? 3 : 0;
}

QByteArray JoinLinesCrLf(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        out.append(ToAnsi(line));
        out.append("\r\n", 2);
    }
    return out;
}

}  // namespace vakto
