#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>

namespace vakto {

// Lays out text word-wrapped to a width the way the system's text drawing does it (lines as wide
// as the width, each placed on a whole pixel below the one before, the font's leading between
// them, a word wider than the width left whole on its line) and gives the height the text needs:
// the height QFontMetrics::boundingRect gives for the same text, width and Qt::TextWordWrap.
// The layout keeps its shaped glyphs, so that drawing it (QTextLayout::draw at the cell's
// top-left corner) shapes nothing again: one shaping serves the measure and every drawing.
int LayOutWrappedText(QTextLayout& layout, const QString& text, const QFont& font, int width);

}  // namespace vakto
