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

}  // namespace vakto
