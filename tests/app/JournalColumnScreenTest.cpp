// The journal column keeps finished row pictures and skips scroll-bar repaints that would not
// change what the bar shows. Both are only sound if the screen never keeps a stale picture:
// after any sequence of changes, painted step by step, the column on the screen must look
// exactly like a new column that was given the same state and painted once.
#include "app/JournalColumn.h"

#include "ShownPixels.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using vakto::JournalColumn;

namespace {

const QColor LogBand(192, 192, 192);

std::unique_ptr<JournalColumn> ShownColumn() {
    auto column = std::make_unique<JournalColumn>(LogBand);
    column->resize(281, 377);
    column->SetColumnWidth(0, 35);
    column->SetColumnWidth(1, 10);
    column->SetColumnWidth(2, 212);
    column->SetColumnWidth(3, 0);
    column->show();
    return column;
}

// What the screen shows: the window's pixels as last flushed, not a fresh rendering. The test
// program of high-density screens runs this file too, at device pixel ratios above 1.
QImage Screen(JournalColumn& column) { return ShownPixels(column); }

void AddRows(JournalColumn& column, int from, int count) {
    for (int i = from; i < from + count; ++i)
        column.InsertJournalRow(QStringLiteral("%1").arg(1000 + i), i % 3 == 0 ? "*" : " ",
                                QStringLiteral("Record %1 on 2 m").arg(i));
}

using Steps = std::function<void(JournalColumn&, const std::function<void()>& paint)>;

struct Case {
    const char* name;
    Steps steps;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ColumnOnScreen : public ::testing::TestWithParam<Case> {};

TEST_P(ColumnOnScreen, LooksLikeANewColumnWithTheSameState) {
    auto stepwise = ShownColumn();
    Screen(*stepwise);
    GetParam().steps(*stepwise, [&] { Screen(*stepwise); });
    const QImage shown = Screen(*stepwise);

    auto fresh = ShownColumn();
    GetParam().steps(*fresh, [] {});
    const QImage expected = Screen(*fresh);

    ASSERT_FALSE(expected.isNull());
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Journal, ColumnOnScreen,
    ::testing::Values(
        // Every new row shifts the band colours and, while the column is short, the slider.
        Case{"RowsAddedOneByOne",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 for (int i = 0; i < 40; ++i) {
                     AddRows(c, i, 1);
                     paint();
                 }
             }},
        // Many rows: the slider has its least length and the view stays at the top.
        Case{"RowsAddedToALongColumn",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 3000);
                 paint();
                 for (int i = 3000; i < 3005; ++i) {
                     AddRows(c, i, 1);
                     paint();
                 }
             }},
        Case{"EmptyRowFilledInPlace",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 paint();
                 AddRows(c, 0, 1);
             }},
        // The first record of an empty column is measured again: a long one grows its row.
        Case{"EmptyRowFilledInPlaceWithALongText",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 paint();
                 c.InsertJournalRow("1000", "*",
                                    "A long first record that wraps over several lines of the text "
                                    "column, so that its row must grow to show all of it");
             }},
        Case{"PaletteChanged",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 5);
                 paint();
                 QPalette palette = c.palette();
                 palette.setColor(QPalette::Base, QColor(250, 240, 200));
                 palette.setColor(QPalette::Text, QColor(120, 0, 0));
                 c.setPalette(palette);
             }},
        Case{"ColumnWidened",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 5);
                 paint();
                 c.SetColumnWidth(2, 120);
             }},
        Case{"FontChanged",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 5);
                 paint();
                 QFont font = c.font();
                 font.setPointSize(font.pointSize() + 4);
                 c.setFont(font);
             }},
        Case{"RowGrownThenDropped",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 3);
                 c.InsertJournalRow("1300", " ", QString(60, QLatin1Char('w')).replace(7, 1, " ") +
                                                     QStringLiteral(" a long line that wraps"));
                 paint();
                 c.SetDefaultRowHeight(30);
             }},
        // A long text wrapped over many lines is drawn straight into the view.
        Case{"TallRowsAmongShortOnes",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 3);
                 QString words;
                 for (int i = 0; i < 300; ++i) words += QStringLiteral("word%1 ").arg(i);
                 c.InsertJournalRow("1300", " ", words);
                 paint();
                 AddRows(c, 3, 2);
                 paint();
                 AddRows(c, 5, 1);
             }},
        Case{"CutBackThenAdded",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 30);
                 paint();
                 c.CutBackToTopRow();
                 paint();
                 AddRows(c, 30, 2);
             }},
        Case{"ScrolledDownAndBack",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 60);
                 paint();
                 c.SetCursor(45, 2);
                 paint();
                 c.SetCursor(20, 2);
                 paint();
                 c.ResetCursor();
             }},
        Case{"Resized",
             [](JournalColumn& c, const std::function<void()>& paint) {
                 AddRows(c, 0, 30);
                 paint();
                 c.resize(400, 200);
                 paint();
                 c.resize(281, 377);
             }}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
