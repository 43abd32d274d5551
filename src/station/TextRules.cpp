/*
 * Shapes what the operator types into the text that is posted, and decides which keys an edit
 * field takes. NormaliseInput and BuildLogLine both end in the same blank-halving pass, which
 * rests on ReplaceOnePass. The C/NC check looks at the very end of a line, so it expects text that
 * has been through NormaliseInput.
 */
#include "station/TextRules.h"

#include "common/AnsiText.h"
#include "common/StationState.h"
#include "common/UtcStamp.h"

namespace vakto {
namespace {

// One left-to-right pass over non-overlapping occurrences of `from`; what a replacement puts in
// is never looked at again.
QString ReplaceOnePass(const QString& text, QStringView from, QStringView to) {
    QString out;
    out.reserve(text.size() + text.size() / 4);
    qsizetype pos = 0;
    while (true) {
        const qsizetype hit = text.indexOf(from, pos);
        if (hit < 0) break;
        out.append(QStringView(text).mid(pos, hit - pos));
        out.append(to);
        // The search goes on in the source text behind the match, so the loop ends even when the
        // replacement contains the searched text, as ", " contains ",".
        pos = hit + from.size();
    }
    out.append(QStringView(text).mid(pos));
    return out;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsUpperLetter(char16_t c) { return c >= u'A' && c <= u'Z'; }
char16_t UpperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

constexpr char16_t Backspace = 8;

}  // namespace

// The comma pass must come before the blank pass: "a, b" first gets a second blank after its
// comma, and the halving takes it away again.
QString NormaliseInput(const QString& text) {
    QString out = TrimControls(text);
    out = ReplaceOnePass(out, u",", u", ");
    return HalveDoubleBlanks(out);
}

// Four blanks become two, and so do three: one for the pair, and the odd one copied.
QString HalveDoubleBlanks(const QString& text) { return ReplaceOnePass(text, u"  ", u" "); }

bool AsksCncQuestion(InputTarget inputTarget, bool cncCheck, const QString& normalisedText) {
    if (inputTarget != InputTarget::Log || !cncCheck) return false;
    const QString upper = UpperCaseLetters(normalisedText);
    // The blank in front matters: a line ending in "ABC" still asks. " NC" needs its own test
    // because its C follows an N.
    return !upper.endsWith(QLatin1String(" C")) && !upper.endsWith(QLatin1String(" NC"));
}

QString CncQuestionText() {
    return QStringLiteral("Is this input a log entry?\r\n\r\nNo C or NC found at end of input.");
}

bool AnyLogFieldFilled(const LogFields& fields) {
    for (const QString* field : {&fields.utcStart, &fields.utcStop, &fields.callsign, &fields.sentReport,
                                 &fields.receivedReport, &fields.locator, &fields.qsoInfo})
        if (!TrimControls(*field).isEmpty()) return true;
    return false;
}

QString MissingDateText() {
    return QStringLiteral("The contact has no date: type its month and day (MMDD) in the first field, or press Now.");
}


QString InputWithTimeStamp(const QString& text) {
    const QString stamp = UtcStamp(UtcForm::DateTime) + QLatin1Char(' ');
    return text.isEmpty() ? stamp : text + QLatin1Char(' ') + stamp;
}


// Empty fields leave their separators side by side. One empty report leaves two blanks, which
// become one; two empty neighbours leave three, which become two.
QString BuildLogLine(const QString& text, const LogFields& fields) {
    QString line = text + u' ' + fields.utcStart;
    if (!fields.utcStop.isEmpty()) line += u'-';
    line += fields.utcStop + u' ' + fields.callsign + u' ' + fields.sentReport + u' ' +
            fields.receivedReport + u' ' + fields.mode + u' ' + fields.band + u' ' + fields.locator +
            u' ' + fields.qsoInfo;
    return HalveDoubleBlanks(line);
}

bool KeyPasses(FieldFilter filter, QChar key) {
    // Just a to z are raised, so an accented letter fails the callsign filter.
    const char16_t c = UpperAscii(key.unicode());
    if (c == Backspace) return true;
    switch (filter) {
    case FieldFilter::UtcTime: return IsDigit(c);
    case FieldFilter::Callsign: return c == u'/' || IsDigit(c) || IsUpperLetter(c);
    case FieldFilter::Report:
        return IsDigit(c) || c == u'A' || c == u'M' || c == u'O' || c == u'S' || c == u'T';
    }
    return false;
}

bool InputKeyPasses(LogStyle logStyle, InputTarget inputTarget, QChar key) {
    if (logStyle != LogStyle::Fields || inputTarget != InputTarget::Log) return true;
    return key.unicode() == Backspace || IsDigit(key.unicode());
}

}  // namespace vakto
