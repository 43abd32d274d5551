#include "journal/MessageRecord.h"

#include "common/AnsiText.h"

namespace vakto {
namespace {

// Takes the part before the first ";" off the front of rest. Without a ";" the field is empty
// and rest stays as it was.
QString TakeField(QString& rest) {
    const qsizetype at = rest.indexOf(u';');
    if (at < 0) return QString();
    QString field = rest.left(at);
    rest.remove(0, at + 1);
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
    QString rest = line.mid(2);  // the lead field and its ";"
    split.kind = TakeField(rest);
    split.third = TakeField(rest);
    const qsizetype last = rest.lastIndexOf(u';');
    if (last < 0) {
        split.time = rest;
    } else {
        split.text = rest.left(last);
        split.time = rest.mid(last + 1);
    }
    return split;
}

QString DelayMarker(const SplitLine& split) {
    const bool blogOrLog = !split.kind.isEmpty() && (split.kind.at(0) == u'1' || split.kind.at(0) == u'2');
    return blogOrLog && split.third == QStringLiteral("0") ? QStringLiteral("*") : QStringLiteral(" ");
}

}  // namespace vakto
