#pragma once

#include <QChar>
#include <QString>

#include "common/StationState.h"
#include "common/TextCase.h"

// The composer's text rules: normalising a typed line, the C/NC check, the log line built from
// the log fields, and the key filters of the fields.
namespace vakto {

// The values of the log fields as the window shows them.
struct LogFields {
    QString utcStart;
    QString utcStop;
    QString callsign;
    QString sentReport;
    QString receivedReport;
    QString mode;        // text shown in the mode list
    QString band;        // text shown in the band list
    int bandIndex = -1;  // selected item of the band list, -1 for none
    QString locator;
    QString qsoInfo;
};

// Some edit field of the contact holds more than blanks (the Mode and Band lists always show an
// item and do not count).
bool AnyLogFieldFilled(const LogFields& fields);
// The error box's text for a contact sent without its date.
QString MissingDateText();

// Trim (codes 32 and below), then one pass "," -> ", ", then one pass "  " -> " ".
QString NormaliseInput(const QString& text);
// Replaces "  " by " " in one left-to-right pass over non-overlapping occurrences.
QString HalveDoubleBlanks(const QString& text);
// Log target with the check on, and the text, upper-cased, ends neither with " C" nor " NC".
bool AsksCncQuestion(InputTarget inputTarget, bool cncCheck, const QString& normalisedText);
// "Is this input a log entry?" CR LF CR LF "No C or NC found at end of input."
QString CncQuestionText();
// The input line after Now in the free-input style: the current UTC date and time followed by a
// blank ("2024-01-15 1234 "), alone when the line is empty, else after the line's text and a
// blank.
QString InputWithTimeStamp(const QString& text);
// The posted text of a contact in the log-fields style.
QString BuildLogLine(const QString& text, const LogFields& fields);

enum class FieldFilter {
    UtcTime,   // digits
    Callsign,  // "/", digits, letters
    Report,    // digits and A, M, O, S, T
};
// Backspace (code 8) always passes; letters compare in upper case.
bool KeyPasses(FieldFilter filter, QChar c);
// The input line lets only digits through while the log is the target in the log-fields style.
bool InputKeyPasses(LogStyle logStyle, InputTarget inputTarget, QChar c);

}  // namespace vakto
