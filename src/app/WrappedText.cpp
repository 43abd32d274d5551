#include "app/WrappedText.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <QtMath>

#include <algorithm>

namespace vakto {

namespace {

// The text as the text drawing takes it when it expands no tabs: a tab or a CR is a space and an
// LF breaks the line.
QString AsDrawn(QStringView text) {
    QString drawn = text.toString();
    for (QChar& c : drawn) {
        if (c == u'\t' || c == u'\r')
            c = QLatin1Char(' ');
        else if (c == u'\n')
            c = QChar::LineSeparator;
    }
    return drawn;
}

// Lays out one text; its height, and the width of its widest line.
int LayOut(QTextLayout& layout, const QString& text, const QFont& font, int width, qreal* widest) {
    const QFontMetricsF metrics(font);
    *widest = 0;
    // An empty text is one empty line of the font.
    if (text.isEmpty()) {
        layout.clearLayout();
        layout.setText(QString());
        return QRectF(0, 0, 0, metrics.height()).toAlignedRect().height();
    }
    layout.setText(text);
    layout.setFont(font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    const qreal leading = metrics.leading();
    qreal height = -leading;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max(0, width));
        height += leading;
        height = qCeil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        *widest = std::max(*widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QRectF(0, 0, 0, height).toAlignedRect().height();
}

}  // namespace

int LayOutWrappedText(QTextLayout& layout, const QString& text, const QFont& font, int width) {
    // U+009C separates length variants of one text: the first that fits the width is drawn, or
    // else the last one.
    constexpr char16_t VariantSeparator = 0x9C;
    const bool plain = !text.contains(QChar(VariantSeparator)) && !text.contains(u'\t') &&
                       !text.contains(u'\r') && !text.contains(u'\n');
    if (plain) {
        qreal widest;
        return LayOut(layout, text, font, width, &widest);
    }
    const QList<QStringView> variants = QStringView(text).split(QChar(VariantSeparator));
    for (qsizetype i = 0;; ++i) {
        qreal widest;
        const int height = LayOut(layout, AsDrawn(variants[i]), font, width, &widest);
        if (i + 1 == variants.size() || qCeil(widest) <= width) return height;
    }
}

}  // namespace vakto
