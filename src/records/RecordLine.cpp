/*
 * Turns a record into its stored line and takes stored lines apart again. Going out, RecordText
 * builds the line once, and HistoryLine and QueueLine each derive their own form from that same
 * text. Coming back, SplitHistoryLine cuts a line into fields, from which DelayMarker picks the
 * mark to show. FlagPositionIn instead works on the unsplit line and yields an index, so a caller
 * can change one character in place. The functions share no state and report unusable input
 * through empty values or -1.
 */
#include "records/RecordLine.h"

#include "common/AnsiText.h"

#include <QStringView>

#include <algorithm>

namespace vakto {
namespace {

// The kind and the third field are one digit in nearly every record; those are literals and cost
// no allocation when a long history is read.
QString ShortField(QStringView field) {
    if (field.size() == 1) {
        switch (field.front().unicode()) {
        case u'0': return QStringLiteral("0");
        case u'1': return QStringLiteral("1");
        case u'2': return QStringLiteral("2");
        case u'3': return QStringLiteral("3");
        case u'4': return QStringLiteral("4");
        case u'5': return QStringLiteral("5");
        case u'6': return QStringLiteral("6");
        case u'7': return QStringLiteral("7");
        case u'8': return QStringLiteral("8");
        case u'9': return QStringLiteral("9");
        default: break;
        }
    }
    return field.toString();
}

// Takes the part before the first ";" at or after pos and moves pos past that ";". Without a ";"
// the field is empty and pos stays where it was.
QString TakeField(QStringView line, qsizetype& pos) {
    // The fields are short: a plain scan beats a general search.
    qsizetype at = pos;
    while (at < line.size() && line[at] != u';') ++at;
    // Leaving pos alone keeps the unfinished field in the line, so SplitHistoryLine still finds it
    // in the rest.
    if (at == line.size()) return QString();
    QString field = ShortField(line.sliced(pos, at - pos));
    pos = at + 1;
    return field;
}

}  // namespace

std::optional<RecordKind> KindOfCharacter(char16_t character) {
    switch (character) {
    case u'0': return RecordKind::Command;
    case u'1': return RecordKind::Blog;
    case u'2': return RecordKind::Log;
    case u'3': return RecordKind::Special;
    default: return std::nullopt;
    }
}

std::optional<RecordKind> KindOfField(const QString& field) {
    if (field.isEmpty()) return std::nullopt;
    return KindOfCharacter(field.front().unicode());
}

std::optional<CommandCode> CodeOfField(const QString& field) {
    if (field.isEmpty()) return std::nullopt;
    switch (field.front().unicode()) {
    case u'0': return CommandCode::Hide;
    case u'1': return CommandCode::Display;
    case u'2': return CommandCode::InfoLine;
    case u'3': return CommandCode::Refresh;
    case u'4': return CommandCode::DeleteAll;
    default: return std::nullopt;
    }
}

QString RecordText(const Record& record, bool postedLive) {
    // The flag is ignored for a command and the code for a message: DeleteAll gives "1;0;4;text",
    // a blog record posted live "1;1;1;text".
    const int third = CarriesFlag(record.kind) ? (postedLive ? 1 : 0) : static_cast<int>(record.code);
    return QStringLiteral("1;") + QString::number(static_cast<int>(record.kind)) + u';' + QString::number(third) +
           u';' + WithoutLineBreaks(record.text);
}

namespace {

qsizetype FlagPositionFor(qsizetype length, char16_t kindCharacter, FlagChange change) {
    // Index 4 exists only from five characters on, so "1;1;" gives -1.
    if (length <= FlagPosition) return -1;
    const std::optional<RecordKind> kind = KindOfCharacter(kindCharacter);
    if (!kind) return -1;
    const bool applies = change == FlagChange::BlogAndLog ? IsBlogOrLog(*kind) : CarriesFlag(*kind);
    return applies ? FlagPosition : -1;
}

}  // namespace

qsizetype FlagPositionIn(QStringView line, FlagChange change) {
    // The length is tested here too, because line[KindPosition] is read before the helper can run
    // its own check.
    return line.size() > FlagPosition ? FlagPositionFor(line.size(), line[KindPosition].unicode(), change) : -1;
}

qsizetype FlagPositionIn(QByteArrayView line, FlagChange change) {
    return line.size() > FlagPosition
               ? FlagPositionFor(line.size(), static_cast<unsigned char>(line[KindPosition]), change)
               : -1;
}

QString HistoryLine(const QString& record, const QString& time) { return record + u';' + time; }

QString QueueLine(const QString& record) {
    // The escapes go into a copy, and neither replacement adds a quote that the other would match.
    QString line = record;
    line.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    line.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return line;
}

SplitLine SplitHistoryLine(const QString& line) {
    SplitLine split;
    const QStringView all(line);
    // The cap keeps pos inside a line shorter than two characters, as sliced needs.
    qsizetype pos = std::min<qsizetype>(2, all.size());  // past the lead field and its ";"
    split.kind = TakeField(all, pos);
    split.third = TakeField(all, pos);
    const QStringView rest = all.sliced(pos);
    // Semicolons within the text survive: "1;1;0;Hello; all;1234" leaves "Hello; all;1234", cut at
    // index 10 into "Hello; all" and "1234".
    qsizetype last = rest.size() - 1;  // the time is short: search from the end
    while (last >= 0 && rest[last] != u';') --last;
    if (last < 0) {
        // "1;1;0" ends here: the third field has no ";" after it, so "0" becomes the time.
        split.time = rest.toString();
    } else {
        split.text = rest.first(last).toString();
        split.time = rest.sliced(last + 1).toString();
    }
    return split;
}

QString DelayMarker(const SplitLine& split) {
    const std::optional<RecordKind> kind = KindOfField(split.kind);
    const bool blogOrLog = kind && IsBlogOrLog(*kind);
    return blogOrLog && split.third == QStringLiteral("0") ? QStringLiteral("*") : QStringLiteral(" ");
}

}  // namespace vakto
