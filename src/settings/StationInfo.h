#pragma once

#include "common/StationState.h"

#include <QChar>
#include <QString>

namespace vakto {

// 0 not a valid locator, else the number of character pairs (1 to 4). Judges the first 8
// characters; only upper-case letters count.
int IsValidLocator(const QString& text);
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

// The parts of a stored date (YYYY-MM-DD) for the information dialog's fields.
enum class DateField { Year, Month, Day };
// The part as a number; blanks around it are allowed. Throws VaktoError ("'xx' is not a valid
// integer value") when the part holds no number.
int DatePartOf(const QString& date, DateField field);

}  // namespace vakto
