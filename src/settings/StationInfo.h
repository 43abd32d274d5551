#pragma once

#include "common/StationState.h"

#include <QChar>
#include <QString>

namespace vakto {

// The lengths of the locator fields: a contact's locator in the log fields has the field, square
// and subsquare (6 characters); the station's own in the information dialog may add the
// extended square (8). The call extensions around the station's callsign take 3.
inline constexpr int ContactLocatorLength = 6;
inline constexpr int StationLocatorLength = 8;
inline constexpr int CallExtensionLength = 3;

// A locator of one to four character pairs (field A-R, square 0-9, subsquare A-X, extended
// square 0-9). Judges the first StationLocatorLength characters; only upper-case letters count.
bool IsValidLocator(const QString& text);
// Backspace, digits and letters pass the locator field; everything else is dropped.
bool LocatorKeyPasses(QChar c);
// Year, "-", month and day with at least two digits.
QString DateText(int year, int month, int day);
// StationCall with "LeftExt/" before it and "/RightExt" after it when those are not empty.
QString DecoratedCallOf(const QString& call, const QString& leftExt, const QString& rightExt);
// call + ", " + Locator + ", " + StartDate + " to " + EndDate. Set information passes
// state.DecoratedCall once it has set it; the start-up shows the plain StationCall.
QString InformationLine(const QString& call, const StationState& state);
// Set information, once the dialog has stored its fields: state.DecoratedCall becomes the call
// with the stored extensions, and the information line to post is built with it.
QString DecorateCallForInformationLine(StationState& state);
// The file name base of the uploads: the callsign with A-Z in lower case and every "/" as "_".
QString UploadBaseOf(const QString& call);
// Only the home stations may set the page to refresh every 15 seconds.
bool FifteenSecondRefreshAllowed(const QString& call);

// What the information dialog's OK hands over: its fields as they stand.
struct InformationFields {
    QString leftExt;
    QString rightExt;
    QString locator;
    int startYear = 0, startMonth = 0, startDay = 0;
    int endYear = 0, endMonth = 0, endDay = 0;
};
// The first check the fields fail, with its message and the field it is about.
struct InformationCheck {
    enum class Field { None, Locator, EndDate };
    Field field = Field::None;
    QString message;  // "Invalid locator!" or "End date before start date!"
};
// Checks the fields and, only when every check passes, stores them in state (Locator, LeftExt,
// RightExt, StartDate, EndDate). Dates compare as their YYYY-MM-DD texts.
InformationCheck StoreInformation(StationState& state, const InformationFields& fields);

// The parts of a stored date (YYYY-MM-DD) for the information dialog's fields.
enum class DateField { Year, Month, Day };
// The part as a number; blanks around it are allowed. Throws VaktoError ("'xx' is not a valid
// integer value") when the part holds no number.
int DatePartOf(const QString& date, DateField field);

}  // namespace vakto
