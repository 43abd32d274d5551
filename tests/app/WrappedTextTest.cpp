/*
 * Holds the wrapped-text layout to Qt's own text drawing: the expected heights and pictures are
 * computed by QFontMetrics and QPainter while the test runs, so no pixel figures for a particular
 * font are written down. LayOutWrappedText fills the QTextLayout passed to it and returns the
 * height of the text. One test compares that height over fonts, texts and widths. The other paints
 * the filled layout and compares pixels, taking the returned height as the size of both images, so
 * it relies on the height being right already.
 */
#include "app/WrappedText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using vakto::LayOutWrappedText;

namespace {

// The words are numbered, so a long text is not one word repeated: Words(3) gives "word0 word1
// word2", Words(0) an empty string.
QString Words(int count) {
    QStringList words;
    for (int i = 0; i < count; ++i) words << QStringLiteral("word%1").arg(i);
    return words.join(QLatin1Char(' '));
}

// The journal's rows are measured from the layout they are drawn from; the height must be the
// one the text drawing itself gives, or a row would grow a pixel more or less than its text.
TEST(WrappedText, HeightIsTheTextDrawingsHeight) {
    // Besides plain notes, these hold what two layouts may treat differently: no text at all, a
    // word too long for its line, tabs, line breaks, blanks at either end, and U+009C, which Qt
    // reads as the separator between length variants of one text.
    const QString texts[] = {
        QString(),
        QStringLiteral("1405"),
        QStringLiteral("C"),
        QStringLiteral(" "),
        QStringLiteral("Good conditions on 2 m"),
        QStringLiteral("QX7K JO70 59 59 144 MHz SSB"),
        Words(12),
        Words(80),
        QStringLiteral("averyveryveryveryverylongwordthatnocellholdsonasingleline and more"),
        QStringLiteral("tab\tbetween\twords\tand\tmore\ttabs"),
        QStringLiteral("a line\nbreak and\r\na CR LF in one cell"),
        QString::fromUtf8("cut here\u009Cand the rest is another length variant"),
        QStringLiteral("R&D && co & more &"),
        QStringLiteral("ends with spaces      "),
        QStringLiteral("   starts with spaces"),
        QStringLiteral("many     spaces     between     words     here     too"),
        QString::fromUtf8("Ärger über Öl, ß und € – «quotes» … ‰"),
        QString::fromUtf8("Привет из экспедиции, хорошее прохождение на 2 м"),
        QString::fromUtf8("שלום עולם מהמשלחת"),
        QString::fromUtf8("東京から こんにちは 無線"),
        QString::fromUtf8("emoji 📡 and 🏔 on the hill"),
    };
    // Widths 0 and 1 are narrower than a letter, so the line breaking must also come to an end
    // where nothing fits.
    const int widths[] = {0, 1, 8, 10, 30, 35, 64, 100, 207, 212, 217, 400};
    const QFont fonts[] = {QFont(QStringLiteral("MS Sans Serif"), 8), QFont(QStringLiteral("MS Sans Serif"), 10),
                           QFont(QStringLiteral("MS Sans Serif"), 12), QFont(QStringLiteral("DejaVu Serif"), 9),
                           QFont(QStringLiteral("DejaVu Sans Mono"), 14), QFont(QStringLiteral("DejaVu Sans"), 7)};
    // Without Qt::TextShowMnemonic an ampersand is an ordinary character, so "&&" stays two
    // characters wide.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    for (const QFont& font : fonts) {
        const QFontMetrics metrics(font);
        for (const QString& text : texts) {
            for (int width : widths) {
                QTextLayout layout;
                // The rectangle is 1 << 20 = 1048576 pixels high, so only the width shapes the
                // result.
                EXPECT_EQ(LayOutWrappedText(layout, text, font, width),
                          metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, text).height())
                    << font.family().toStdString() << " " << font.pointSize() << " width " << width << " \""
                    << text.toStdString() << "\"";
            }
        }
    }
}

// Drawn from its layout, the text looks as the text drawing draws it into the same rectangle.
TEST(WrappedText, DrawsWhatTheTextDrawingDraws) {
    const QFont font(QStringLiteral("MS Sans Serif"), 10);
    const QString texts[] = {QStringLiteral("1405"), QStringLiteral("Good conditions on 2 m"), Words(40),
                             QStringLiteral("R&D && co"), QStringLiteral("tab\tbetween\twords"),
                             QString::fromUtf8("short\u009Cthe longer variant of it"),
                             QStringLiteral("averyveryveryveryverylongwordthatnocellholds and more")};
    for (const QString& text : texts) {
        // Neither width is 0, because an image without width cannot be painted on.
        for (int width : {35, 212}) {
            QTextLayout layout;
            const int height = LayOutWrappedText(layout, text, font, width);
            QImage drawn(width, height, QImage::Format_RGB32), expected(width, height, QImage::Format_RGB32);
            // A new QImage has uninitialised pixels; without the fill the comparison would read
            // garbage wherever no text is drawn.
            drawn.fill(Qt::white);
            expected.fill(Qt::white);
            {
                // No font is set here, since the layout must bring its own. The clip matches
                // drawText, which clips to its rectangle by default.
                QPainter painter(&drawn);
                painter.setPen(Qt::black);
                painter.setClipRect(QRect(0, 0, width, height));
                layout.draw(&painter, QPointF(0, 0));
            }
            {
                QPainter painter(&expected);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            }
            EXPECT_EQ(drawn, expected) << width << " \"" << text.toStdString() << "\"";
        }
    }
}

}  // namespace
