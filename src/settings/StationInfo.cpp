#include "settings/StationInfo.h"

#include "common/VaktoError.h"

namespace vakto {
namespace {

bool InRange(QChar c, char16_t first, char16_t last) { return c.unicode() >= first && c.unicode() <= last; }

}  // namespace

bool IsValidLocator(const QString& text) {
    const QString t = text.left(StationLocatorLength);
    if (t.size() < 2 || t.size() % 2 != 0) return false;
    // Field letters A-R, square digits, subsquare letters A-X, extended square digits.
    const char16_t first[] = {u'A', u'0', u'A', u'0'};
    const char16_t last[] = {u'R', u'9', u'X', u'9'};
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!InRange(t.at(i), first[i / 2], last[i / 2])) return false;
    return true;
}

InformationCheck StoreInformation(StationState& state, const InformationFields& fields) {
    using Field = InformationCheck::Field;
    if (!IsValidLocator(fields.locator)) return {Field::Locator, QStringLiteral("Invalid locator!")};
    const QString start = DateText(fields.startYear, fields.startMonth, fields.startDay);
    const QString end = DateText(fields.endYear, fields.endMonth, fields.endDay);
    if (QString::compare(end, start, Qt::CaseSensitive) < 0)
        return {Field::EndDate, QStringLiteral("End date before start date!")};
    // Every check passed: only now does anything reach the station state.
    state.Locator = fields.locator;
    state.LeftExt = fields.leftExt;
    state.RightExt = fields.rightExt;
    state.StartDate = start;
    state.EndDate = end;
    return {};
}

bool LocatorKeyPasses(QChar c) {
    return c.unicode() == 8 || InRange(c, u'0', u'9') || InRange(c, u'A', u'Z') || InRange(c, u'a', u'z');
}

QString DateText(int year, int month, int day) { return QString::asprintf("%d-%.2d-%.2d", year, month, day); }

QString DecoratedCallOf(const QString& call, const QString& leftExt, const QString& rightExt) {
    QString decorated = call;
    if (!leftExt.isEmpty()) decorated = leftExt + u'/' + decorated;
    if (!rightExt.isEmpty()) decorated = decorated + u'/' + rightExt;
    return decorated;
}

QString InformationLine(const QString& call, const StationState& state) {
    return QStringLiteral("%1, %2, %3 to %4").arg(call, state.Locator, state.StartDate, state.EndDate);
}

QString DecorateCallForInformationLine(StationState& state) {
    state.DecoratedCall = DecoratedCallOf(state.StationCall, state.LeftExt, state.RightExt);
    return InformationLine(state.DecoratedCall, state);
}

QString UploadBaseOf(const QString& call) {
    QString base = call;
    for (QChar& c : base) {
        if (InRange(c, u'A', u'Z'))
            c = QChar(c.unicode() + (u'a' - u'A'));
        else if (c == u'/')
            c = u'_';
    }
    return base;
}

bool FifteenSecondRefreshAllowed(const QString& call) {
    return call == QLatin1String("QX7K") || call == QLatin1String("QY4TT");
}

int DatePartOf(const QString& date, DateField field) {
    const int from = field == DateField::Year ? 0 : field == DateField::Month ? 5 : 8;
    const int length = field == DateField::Year ? 4 : 2;
    const QString part = date.mid(from, length);
    bool ok = false;
    const int value = part.trimmed().toInt(&ok, 10);
    if (!ok) throw VaktoError(QStringLiteral("'%1' is not a valid integer value").arg(part));
    return value;
}

}  // namespace vakto
