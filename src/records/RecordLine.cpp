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
    if (at == line.size()) return QString();
    QString field = ShortField(line.sliced(pos, at - pos));
    pos = at + 1;
    return field;
}

}  // namespace

QString BuildRecord(int kind, int code, int connected, const QString& text) {
    const int third = kind <= KindCommand ? code : connected;
    return QStringLiteral("1;") + QString::number(kind) + u';' + QString::number(third) + u';' +
           WithoutLineBreaks(text);
}

QString HistoryLine(const QString& record, const QString& time) { return record + u';' + time; }

QString QueueLine(const QString& record) {
    QString line = record;
    line.replace(QStringLiteral("'"), QStringLiteral("\\'"));
    line.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return line;
}

SplitLine SplitHistoryLine(const QString& line) {
    SplitLine split;
    const QStringView all(line);
    qsizetype pos = std::min<qsizetype>(2, all.size());  // past the lead field and its ";"
    split.kind = TakeField(all, pos);
    split.third = TakeField(all, pos);
    const QStringView rest = all.sliced(pos);
    qsizetype last = rest.size() - 1;  // the time is short: search from the end
    while (last >= 0 && rest[last] != u';') --last;
    if (last < 0) {
        split.time = rest.toString();
    } else {
        split.text = rest.first(last).toString();
        split.time = rest.sliced(last + 1).toString();
    }
    return split;
}

QString DelayMarker(const SplitLine& split) {
    const bool blogOrLog = !split.kind.isEmpty() && IsBlogOrLogKind(split.kind.front().unicode());
    return blogOrLog && split.third == QStringLiteral("0") ? QStringLiteral("*") : QStringLiteral(" ");
}

}  // namespace vakto
