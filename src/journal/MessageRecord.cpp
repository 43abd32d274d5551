#include "journal/MessageRecord.h"

#include "common/AnsiText.h"

#include <QStringView>

#include <algorithm>

namespace vakto {
namespace {

// The kind and the third field are one digit in nearly every record; those come from this table
// and cost no allocation when a long history is read.
const QString Digits[] = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                          QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                          QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                          QStringLiteral("9")};

QString ShortField(QStringView field) {
    if (field.size() == 1 && field.front() >= u'0' && field.front() <= u'9')
        return Digits[field.front().unicode() - u'0'];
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
    const int third = kind <= 0 ? code : connected;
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
    const bool blogOrLog = !split.kind.isEmpty() && (split.kind.at(0) == u'1' || split.kind.at(0) == u'2');
    return blogOrLog && split.third == QStringLiteral("0") ? QStringLiteral("*") : QStringLiteral(" ");
}

}  // namespace vakto
