#pragma once

#include <QColor>

// The window's colours, in one place.
namespace vakto {

// The band colours: the even rows of the two journal columns, the input line according to the
// target, and the special-message field.
inline const QColor BlogBandColour(175, 187, 233);
inline const QColor LogBandColour(192, 192, 192);  // silver

// The connection and outgoing-status panels.
inline const QColor StatusGreen(0, 128, 0);
inline const QColor StatusRed(255, 0, 0);
// The connection button's frame while a log-in runs.
inline const QColor StatusAmber(255, 176, 0);
inline const QColor Olive(128, 128, 0);

}  // namespace vakto
