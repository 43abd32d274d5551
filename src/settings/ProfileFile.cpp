#include "settings/ProfileFile.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"

#include <QFileInfo>

#include <optional>

namespace vakto {
namespace {

constexpr qsizetype MaxValueLength = 2047;

// "[Name]" (blanks around it allowed): the section's name, trimmed.
std::optional<QString> SectionOf(const QString& line) {
    const QString t = TrimControls(line);
    if (!t.startsWith(u'[')) return std::nullopt;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return std::nullopt;
    return TrimControls(t.mid(1, close - 1));
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// "Key=Value": the key, trimmed; lines without "=" hold no key.
std::optional<QString> KeyOf(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return std::nullopt;
    return TrimControls(line.left(eq));
}

struct Range {
    qsizetype header = -1;  // the section's line; -1 when the file has no such section
    qsizetype end = 0;      // the line after its last line
};

// The first section of that name; a section runs until the next section line.
Range FindSection(const QStringList& lines, const QString& section) {
    Range r;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto name = SectionOf(lines.at(i));
        if (!name) continue;
        if (r.header >= 0) {
            r.end = i;
            return r;
        }
        if (SameName(*name, section)) r.header = i;
    }
    r.end = lines.size();
    return r;
}

// The first line of the section that holds the key, or -1.
qsizetype FindKey(const QStringList& lines, const Range& r, const QString& key) {
    if (r.header < 0) return -1;
    for (qsizetype i = r.header + 1; i < r.end; ++i) {
        const auto k = KeyOf(lines.at(i));
        if (k && SameName(*k, key)) return i;
    }
    return -1;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return -1;
}

// Hexadecimal digits, all of them; at most 32 bits, taken as the two's complement value.
std::optional<int> ParseHex(QStringView digits) {
    if (digits.isEmpty()) return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<quint64>(digit);
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<int>(static_cast<quint32>(value));
}

// Decimal digits, all of them, with the sign applied; within the signed 32-bit range.
std::optional<int> ParseDecimal(QStringView digits, bool negative) {
    if (digits.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> ParseInteger(const QString& text) {
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X'))
        return ParseHex(QStringView(text).mid(2));
    QStringView rest(text);
    while (!rest.isEmpty() && rest.front() == u' ') rest = rest.mid(1);
    if (!rest.isEmpty() && rest.front() == u'$') return ParseHex(rest.mid(1));
    bool negative = false;
    if (!rest.isEmpty() && (rest.front() == u'-' || rest.front() == u'+')) {
        negative = rest.front() == u'-';
        rest = rest.mid(1);
    }
    return ParseDecimal(rest, negative);
}

}  // namespace

ProfileFile::ProfileFile(const QString& path) : path_(path) {
    // Anything at the path counts: a folder or a FIFO of that name is unreadable, not missing.
    if (!QFileInfo::exists(path)) return;
    try {
        lines_ = ReadTextLines(path);
    } catch (const VaktoError& e) {
        lines_.clear();
        unreadable_ = true;
        unreadableReason_ = e.reason().isEmpty() ? e.message() : e.reason();
    }
}

QString ProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const {
    const qsizetype at = FindKey(lines_, FindSection(lines_, section), key);
    if (at < 0) return defaultValue;
    const QString& line = lines_.at(at);
    return TrimControls(line.mid(line.indexOf(u'=') + 1)).left(MaxValueLength);
}

int ProfileFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    return ParseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

bool ProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // A line break cannot be stored in a profile file: it would start a line of its own.
    const QString line = key + u'=' + WithoutLineBreaks(value);
    const Range r = FindSection(lines_, section);
    if (r.header < 0) {
        lines_.append(u'[' + section + u']');
        lines_.append(line);
        dirty_ = true;
        return;
    }
    const qsizetype at = FindKey(lines_, r, key);
    if (at >= 0) {
        if (lines_.at(at) != line) {
            lines_[at] = line;
            dirty_ = true;
        }
        return;
    }
    // A new key goes after the section's last line that holds anything, so blank lines that
    // part it from the next section stay where they are.
    qsizetype insertAt = r.end;
    while (insertAt - 1 > r.header && TrimControls(lines_.at(insertAt - 1)).isEmpty()) --insertAt;
    lines_.insert(insertAt, line);
    dirty_ = true;
}

void ProfileFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void ProfileFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void ProfileFile::Close() {
    if (!dirty_) return;
    const QString failure = QStringLiteral("Unable to write to %1").arg(path_);
    const auto withReason = [this](const QString& reason) {
        return QStringLiteral("Unable to write to %1. %2").arg(path_, reason);
    };
    // Writing over a file that could not be read would lose every line in it.
    if (unreadable_) {
        if (unreadableReason_.isEmpty()) throw VaktoError(failure);
        throw VaktoError(withReason(unreadableReason_), unreadableReason_);
    }
    try {
        WriteTextLines(path_, lines_, /*inPlaceWhenFolderReadOnly=*/true);
    } catch (const VaktoError& e) {
        // The system's reason goes with it ("No space left on device"); the old file is whole.
        if (e.reason().isEmpty()) throw VaktoError(failure);
        throw VaktoError(withReason(e.reason()), e.reason());
    }
    dirty_ = false;
}

}  // namespace vakto
