// A window moved to a screen of another device pixel ratio: the journal column makes its row
// pictures and layouts again, as after a change of font; moved to a screen of the same ratio it
// keeps them. This program runs on the offscreen platform with three screens (two_screens.json
// beside it): "plain" and "plain2" at a ratio of 1, "dense" at 2.
#include "app/JournalColumn.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using vakto::JournalColumn;

namespace {

QScreen* ScreenNamed(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name) return screen;
    return nullptr;
}

// Moves the window onto the screen and waits until it is painted there.
bool MoveTo(JournalColumn& column, QScreen* screen) {
    column.windowHandle()->setScreen(screen);
    column.move(screen->geometry().topLeft() + QPoint(20, 20));
    return QTest::qWaitFor([&] { return column.screen() == screen && column.devicePixelRatioF() == screen->devicePixelRatio(); },
                           5000);
}

TEST(ScreenMove, AnotherRatioDrawsTheRowsAgainTheSameRatioDoesNot) {
    QScreen* plain = ScreenNamed(QStringLiteral("plain"));
    QScreen* plain2 = ScreenNamed(QStringLiteral("plain2"));
    QScreen* dense = ScreenNamed(QStringLiteral("dense"));
    ASSERT_TRUE(plain && plain2 && dense) << "run with QT_QPA_PLATFORM=offscreen:configfile=two_screens.json";
    ASSERT_EQ(plain->devicePixelRatio(), 1.0);
    ASSERT_EQ(dense->devicePixelRatio(), 2.0);

    JournalColumn column(QColor(175, 187, 233));
    column.resize(281, 377);
    column.SetColumnWidth(0, 35);
    column.SetColumnWidth(1, 10);
    column.SetColumnWidth(2, 212);
    column.SetColumnWidth(3, 0);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    ASSERT_TRUE(MoveTo(column, plain));
    for (int i = 0; i < 5; ++i)
        column.InsertJournalRow(QStringLiteral("140%1").arg(i), QStringLiteral(" "),
                                QStringLiteral("Tropo is opening up, 144 and 432 MHz look good tonight"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return column.RowMeasurements() >= 5; }, 5000));
    const int measured = column.RowMeasurements();

    // The same ratio: the kept measures, layouts and pictures serve on.
    ASSERT_TRUE(MoveTo(column, plain2));
    column.viewport()->repaint();
    EXPECT_EQ(column.RowMeasurements(), measured);

    // Twice the ratio: every row in view is measured and laid out again, at the same heights.
    const int height = column.RowHeight(0);
    ASSERT_TRUE(MoveTo(column, dense));
    EXPECT_TRUE(QTest::qWaitFor([&] { return column.RowMeasurements() == measured + 5; }, 5000))
        << column.RowMeasurements();
    EXPECT_EQ(column.RowHeight(0), height);

    // And back.
    ASSERT_TRUE(MoveTo(column, plain));
    EXPECT_TRUE(QTest::qWaitFor([&] { return column.RowMeasurements() == measured + 10; }, 5000))
        << column.RowMeasurements();
}

}  // namespace
