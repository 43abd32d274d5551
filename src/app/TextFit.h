#pragma once

#include <QFont>
#include <QStringList>

class QLabel;

namespace vakto {

// A caption as it is drawn: a mnemonic's "&" is not shown, "&&" shows as one "&".
QString ShownCaption(const QString& caption);

// The width a text takes in a font.
int TextWidth(const QFont& font, const QString& text);

// The designed font when every text fits the room (pixels); otherwise the largest size, in
// half points from the designed size down to minimumPoints, at which they all fit; the size at
// minimumPoints when none does. The platform's fonts are wider than the ones the window was
// drawn for, so a text that would run over its neighbour gets a slightly smaller size instead.
QFont FontThatFits(const QFont& designed, const QStringList& texts, int room,
                   qreal minimumPoints = 7.0);

// Sets a label's text in the font that fits the room, sized to the text. A text too long even
// then is cut at its end with an ellipsis, and the whole text becomes the label's tooltip.
void SetFittedText(QLabel* label, const QFont& designed, const QString& text, int room);

}  // namespace vakto
