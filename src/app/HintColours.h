#pragma once

#include <QColor>
#include <QPalette>

// The hints (tooltips) in the system's tooltip colours, readable: their text keeps a contrast of
// at least 4.5 to 1 with their background, as WCAG asks of body text. A system whose tooltip
// colours fall short (a theme that draws hints light grey on white) gets the text in black or
// white, whichever reads better, and failing that black on the usual pale yellow.
namespace vakto {

inline constexpr double ReadableContrast = 4.5;

// WCAG 2 contrast ratio of two colours, 1 to 21.
double ContrastRatio(const QColor& a, const QColor& b);

// The system palette's ToolTipBase and ToolTipText, mended when they are not readable.
QPalette ReadableHintPalette(const QPalette& system);

// Every hint of the application from now on is drawn in ReadableHintPalette of the
// application's palette, whatever the style sets for it. Once is enough; later calls do nothing.
void UseReadableHints();

}  // namespace vakto
