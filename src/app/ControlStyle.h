#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QColor;
class QPushButton;
class QWidget;

// The look the main window's controls share: their fixed font, their hints, their panels'
// backgrounds and their push buttons.
namespace vakto {

inline const QString FixedFontFamily = QStringLiteral("MS Sans Serif");

// A fixed font: it keeps its family and size when the window font changes.
QFont FixedFont(int points, bool bold = false);

// A hint shows as the tooltip and is read by a screen reader as the control's description.
void ShowHint(QWidget* widget, const QString& hint);

void SetBackground(QWidget* widget, const QColor& colour);

// A push button of the window, named for tests and screen readers: Enter on it when it has the
// focus presses it, as on the platform's dialogs.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QRect& rect);

}  // namespace vakto
