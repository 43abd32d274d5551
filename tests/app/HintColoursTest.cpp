// The hints are readable: the tooltip's text against its background, in the colours actually
// drawn, has a contrast of at least 4.5 to 1, also where the system's tooltip colours fall short.
#include "app/HintColours.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

using namespace vakto;

namespace {

// The contrast of the drawn text with the drawn background: the background is the colour most
// pixels have, the text the pixel that stands out most from it.
double DrawnContrast(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb background = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most) most = count, background = colour;
    double best = 1.0;
    for (const auto& [colour, count] : counts) best = std::max(best, ContrastRatio(QColor(background), QColor(colour)));
    return best;
}

// Shows a tooltip with some text and returns the tip label as drawn.
QImage ShownTip(QWidget& owner) {
    QToolTip::showText(owner.mapToGlobal(QPoint(5, 5)), QStringLiteral("No answer from ftp.example.org within 8 s"),
                       &owner);
    QWidget* tip = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
        return tip != nullptr;
    }, 5000));
    if (tip == nullptr) return {};
    const QImage image = tip->grab().toImage();
    QToolTip::hideText();
    // Hidden before the next tip is shown; a tip still fading out does not change the image.
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
    return image;
}

}  // namespace

TEST(HintColours, ContrastIsTheWcagRatio) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // The light grey measured on white: far below 4.5.
    EXPECT_NEAR(ContrastRatio(QColor(0xAE, 0xAE, 0xAE), Qt::white), 2.22, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.02);
}

TEST(HintColours, SystemColoursThatFallShortAreMended) {
    struct Case {
        const char* what;
        QColor base, text;
        bool kept;  // the system's colours are used as they are
    };
    const Case cases[] = {
        {"black on pale yellow", QColor(255, 255, 220), Qt::black, true},
        {"white on dark grey (a dark theme)", QColor(0x33, 0x33, 0x33), Qt::white, true},
        {"light grey on white", Qt::white, QColor(0xAE, 0xAE, 0xAE), false},
        {"white on white", Qt::white, Qt::white, false},
        {"dark grey on black", Qt::black, QColor(0x40, 0x40, 0x40), false},
        {"mid grey on mid grey", QColor(0x77, 0x77, 0x77), QColor(0x80, 0x80, 0x80), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPalette system;
        system.setColor(QPalette::ToolTipBase, c.base);
        system.setColor(QPalette::ToolTipText, c.text);
        const QPalette hints = ReadableHintPalette(system);
        EXPECT_GE(ContrastRatio(hints.color(QPalette::ToolTipBase), hints.color(QPalette::ToolTipText)),
                  ReadableContrast);
        if (c.kept) {
            EXPECT_EQ(hints.color(QPalette::ToolTipBase), c.base);
            EXPECT_EQ(hints.color(QPalette::ToolTipText), c.text);
        }
    }
}

TEST(HintColours, TheDrawnHintIsReadableWithTheSystemsColoursAndWithUnreadableOnes) {
    UseReadableHints();
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    const QImage shown = ShownTip(owner);
    ASSERT_FALSE(shown.isNull());
    EXPECT_GE(DrawnContrast(shown), ReadableContrast);

    // A system whose tooltips are light grey on white, as measured: still readable.
    const QPalette before = QApplication::palette();
    QPalette grey = before;
    grey.setColor(QPalette::ToolTipBase, Qt::white);
    grey.setColor(QPalette::ToolTipText, QColor(0xAE, 0xAE, 0xAE));
    QApplication::setPalette(grey);
    const QImage mended = ShownTip(owner);
    QApplication::setPalette(before);
    ASSERT_FALSE(mended.isNull());
    EXPECT_GE(DrawnContrast(mended), ReadableContrast);
}
