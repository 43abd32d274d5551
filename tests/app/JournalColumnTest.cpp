#include "app/JournalColumn.h"

#include <QFont>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "SystemErrors.h"

#include <gtest/gtest.h>

#include <memory>

using vakto::JournalColumn;

namespace {

const QColor BlogBand(175, 187, 233);

// A column the size of the main window's, shown on the offscreen platform, with the widths of
// font size 10 and its cursor column hidden as the window sets them.
class JournalColumnTest : public ::testing::Test {
protected:
    void SetUp() override {
        column = std::make_unique<JournalColumn>(BlogBand);
        column->resize(281, 377);
        column->show();
        line = QFontMetrics(column->font()).height();
    }

    void SetWindowWidths() {
        column->SetColumnWidth(0, 35);
        column->SetColumnWidth(1, 10);
        column->SetColumnWidth(2, 212);
        column->SetColumnWidth(3, 0);
        column->SetDefaultRowHeight(line);
    }

    // Paints the column once, as the screen would.
    QImage Paint() { return column->viewport()->grab().toImage(); }

    static QString LongText(int words) {
        QStringList list;
        for (int i = 0; i < words; ++i) list << QStringLiteral("word%1").arg(i);
        return list.join(QLatin1Char(' '));
    }

    std::unique_ptr<JournalColumn> column;
    int line = 0;  // the height of one line of text in the column's font
};

TEST_F(JournalColumnTest, StartsWithOneEmptyRowAndTheBuiltSizes) {
    EXPECT_EQ(column->RowCount(), 1);
    EXPECT_TRUE(column->IsEmpty());
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(column->ColumnWidth(c), 64) << c;
        EXPECT_EQ(column->Cell(0, c), QString()) << c;
    }
    EXPECT_EQ(column->DefaultRowHeight(), 24);
    EXPECT_EQ(column->RowHeight(0), 24);
    EXPECT_EQ(column->focusPolicy(), Qt::NoFocus);
}

TEST_F(JournalColumnTest, NewestRecordIsRowZero) {
    column->InsertJournalRow("1200", " ", "first");
    EXPECT_EQ(column->RowCount(), 1) << "an empty column fills its only row";
    column->InsertJournalRow("1201", "*", "second");
    column->InsertJournalRow("1202", " ", "third");
    ASSERT_EQ(column->RowCount(), 3);
    EXPECT_EQ(column->Cell(0, 0), "1202");
    EXPECT_EQ(column->Cell(0, 2), "third");
    EXPECT_EQ(column->Cell(1, 0), "1201");
    EXPECT_EQ(column->Cell(1, 1), "*");
    EXPECT_EQ(column->Cell(1, 2), "second");
    EXPECT_EQ(column->Cell(2, 2), "first");
    EXPECT_FALSE(column->IsEmpty());
}

TEST_F(JournalColumnTest, RowWithoutTimeAsLastRowCountsAsEmpty) {
    column->InsertJournalRow("", " ", "no time");
    EXPECT_TRUE(column->IsEmpty());
    EXPECT_EQ(column->Cell(0, 2), "no time");
    // The next record takes that row's place instead of going above it.
    column->InsertJournalRow("0800", " ", "timed");
    EXPECT_EQ(column->RowCount(), 1);
    EXPECT_EQ(column->Cell(0, 2), "timed");
    // A row without time above a timed last row is an ordinary row.
    column->InsertJournalRow("", " ", "untimed on top");
    EXPECT_EQ(column->RowCount(), 2);
    EXPECT_FALSE(column->IsEmpty());
    column->InsertJournalRow("0801", " ", "third");
    EXPECT_EQ(column->RowCount(), 3);
    EXPECT_EQ(column->Cell(1, 2), "untimed on top");
}

TEST_F(JournalColumnTest, CutBackKeepsTheTopRowAndTheNextRecordGoesAboveIt) {
    for (int i = 0; i < 5; ++i) column->InsertJournalRow(QStringLiteral("10%1").arg(i, 2, 10, QLatin1Char('0')), " ", QStringLiteral("row %1").arg(i));
    column->CutBackToTopRow();
    ASSERT_EQ(column->RowCount(), 1);
    EXPECT_EQ(column->Cell(0, 0), "1004");
    EXPECT_EQ(column->Cell(0, 2), "row 4");
    column->InsertJournalRow("1100", " ", "after the cut");
    ASSERT_EQ(column->RowCount(), 2);
    EXPECT_EQ(column->Cell(0, 2), "after the cut");
    EXPECT_EQ(column->Cell(1, 2), "row 4");

    // Cutting an empty column leaves it empty.
    JournalColumn empty(BlogBand);
    empty.CutBackToTopRow();
    EXPECT_EQ(empty.RowCount(), 1);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(JournalColumnTest, CellsAreStoredExactly) {
    const QString text = QStringLiteral("R&D; 59 & 57;;  spaced  ");
    column->InsertJournalRow("2359", "*", text);
    EXPECT_EQ(column->Cell(0, 2), text);
    EXPECT_EQ(column->Cell(0, 3), QString()) << "the cursor cell holds nothing";
    EXPECT_EQ(column->Cell(1, 0), QString()) << "outside the rows";
    EXPECT_EQ(column->Cell(-1, 0), QString());
    EXPECT_EQ(column->Cell(0, 4), QString());
    Paint();  // painting an ampersand or semicolons changes nothing stored
    EXPECT_EQ(column->Cell(0, 2), text);
}

TEST_F(JournalColumnTest, LongTextGrowsItsRowWhenPaintedAndDefaultHeightDropsIt) {
    SetWindowWidths();
    column->InsertJournalRow("1200", " ", LongText(40));
    column->InsertJournalRow("1201", " ", "short");
    EXPECT_EQ(column->RowHeight(1), line) << "nothing is measured before a paint";

    Paint();
    const int grown = column->RowHeight(1);
    EXPECT_GT(grown, 3 * line) << "forty words wrap to several lines in 212 pixels";
    EXPECT_EQ(column->RowHeight(0), line) << "a one-line row keeps the default height";

    // Painting again never shrinks it; setting the default (even the same value) drops it.
    Paint();
    EXPECT_EQ(column->RowHeight(1), grown);
    column->SetDefaultRowHeight(line);
    EXPECT_EQ(column->RowHeight(1), line);
    Paint();
    EXPECT_EQ(column->RowHeight(1), grown) << "re-measured on the next paint";
}

TEST_F(JournalColumnTest, RowsAreMeasuredOnceUntilTheFontOrAWidthChanges) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    SetWindowWidths();
    for (int i = 0; i < 200; ++i) column->InsertJournalRow("1200", " ", LongText(i % 2 == 1 ? 30 : 3));
    Paint();
    const int inView = column->RowMeasurements();
    EXPECT_GT(inView, 3);
    EXPECT_LT(inView, 60) << "only the rows in view";
    const int grown = column->RowHeight(0);
    EXPECT_GT(grown, 3 * line);

    // Repaints, and the drop of grown heights after every new record, measure nothing again.
    for (int i = 0; i < 5; ++i) {
        Paint();
        column->SetDefaultRowHeight(line);
        EXPECT_EQ(column->RowHeight(0), line);
    }
    Paint();
    EXPECT_EQ(column->RowMeasurements(), inView);
    EXPECT_EQ(column->RowHeight(0), grown) << "grown again from its measure";

    // A new record is measured once, when it first comes into view.
    column->InsertJournalRow("1300", " ", "newest");
    Paint();
    Paint();
    EXPECT_EQ(column->RowMeasurements(), inView + 1);

    // A narrower text column measures every row in view again, and the rows grow taller.
    column->SetColumnWidth(2, 150);
    Paint();
    EXPECT_GT(column->RowMeasurements(), inView + 1);
    EXPECT_GT(column->RowHeight(1), grown);
    const int afterWidth = column->RowMeasurements();
    column->SetColumnWidth(2, 150);
    Paint();
    EXPECT_EQ(column->RowMeasurements(), afterWidth) << "the same width changes nothing";

    // So does a larger font.
    QFont font = column->font();
    font.setPointSize(font.pointSize() + 6);
    column->setFont(font);
    Paint();
    EXPECT_GT(column->RowMeasurements(), afterWidth);
}

TEST_F(JournalColumnTest, WordWiderThanTheCellIsCutNotWrapped) {
    SetWindowWidths();
    column->InsertJournalRow("1200", " ", QString(300, QLatin1Char('W')));
    Paint();
    EXPECT_LT(column->RowHeight(0), 2 * line) << "one unbreakable word stays one line";
}

TEST_F(JournalColumnTest, PaintsEvenRowsInTheBandColourAndOddRowsWhite) {
    SetWindowWidths();
    const int rowHeight = line + 4;
    column->SetDefaultRowHeight(rowHeight);
    column->InsertJournalRow("1200", " ", "x");
    column->InsertJournalRow("1201", " ", "x");
    column->InsertJournalRow("1202", " ", "x");
    const QImage image = Paint();
    // Right end of the text cell: no glyphs there, only the fill of the text's height.
    const int x = 35 + 10 + 200;
    EXPECT_EQ(QColor(image.pixel(x, 2)), BlogBand);
    EXPECT_EQ(QColor(image.pixel(x, rowHeight + 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(x, 2 * rowHeight + 2)), BlogBand);
    // Below a row's text the rest of the row stays in the background colour.
    EXPECT_EQ(QColor(image.pixel(x, rowHeight - 2)), QColor(Qt::white));
    // Below the last row and in the hidden cursor column's place.
    EXPECT_EQ(QColor(image.pixel(x, 3 * rowHeight + 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(35 + 10 + 212 + 3, 2)), QColor(Qt::white));
}

// A row of many lines is drawn straight into the view rather than from kept pictures: it takes
// the colour of its place all the same.
TEST_F(JournalColumnTest, TallRowTakesTheColourOfItsPlace) {
    SetWindowWidths();
    column->InsertJournalRow("1200", " ", "x");
    column->InsertJournalRow("1201", " ", LongText(300));
    Paint();
    ASSERT_GT(column->RowHeight(0), 4 * line) << "the long text makes a tall row";
    const int marker = 35 + 5;  // the blank marker cell: only its fill
    EXPECT_EQ(QColor(Paint().pixel(marker, 2)), BlogBand);
    column->InsertJournalRow("1202", " ", "y");
    const QImage image = Paint();
    EXPECT_EQ(QColor(image.pixel(marker, 2)), BlogBand);
    EXPECT_EQ(QColor(image.pixel(marker, column->RowHeight(0) + 2)), QColor(Qt::white));
}

TEST_F(JournalColumnTest, OnlyRowsInViewAreMeasured) {
    SetWindowWidths();
    const QString text = LongText(30);
    for (int i = 0; i < 100000; ++i) column->InsertJournalRow("1200", " ", text);
    ASSERT_EQ(column->RowCount(), 100000);
    Paint();
    int grownRows = 0;
    for (int r = 0; r < column->RowCount(); ++r) grownRows += column->RowHeight(r) > line ? 1 : 0;
    EXPECT_GT(grownRows, 0);
    EXPECT_LE(grownRows, 377 / line + 1) << "only the rows in view are measured";
    EXPECT_EQ(column->RowHeight(50000), line);
    EXPECT_EQ(column->RowHeight(99999), line);

    // Scrolled far down, the rows then in view are the ones that grow.
    column->verticalScrollBar()->setValue(50000);
    EXPECT_EQ(column->TopRow(), 50000);
    Paint();
    EXPECT_GT(column->RowHeight(50000), line);

    // Dropping the grown heights takes every one of them back to the default.
    column->SetDefaultRowHeight(line);
    EXPECT_EQ(column->RowHeight(0), line);
    EXPECT_EQ(column->RowHeight(50000), line);
}

TEST_F(JournalColumnTest, CursorBringsItsRowIntoViewAndResetScrollsBackToTheTop) {
    SetWindowWidths();
    for (int i = 0; i < 200; ++i) column->InsertJournalRow("1200", " ", QStringLiteral("row"));
    EXPECT_EQ(column->TopRow(), 0);
    EXPECT_EQ(column->CursorRow(), 0);
    EXPECT_EQ(column->CursorColumn(), 0) << "the column is kept: 0 until set";

    column->SetCursor(150, 2);
    EXPECT_EQ(column->CursorRow(), 150);
    EXPECT_EQ(column->CursorColumn(), 2);
    EXPECT_GT(column->TopRow(), 100);
    EXPECT_LE(column->TopRow(), 150);

    column->ResetCursor();
    EXPECT_EQ(column->CursorRow(), 0);
    EXPECT_EQ(column->CursorColumn(), 3);
    EXPECT_EQ(column->TopRow(), 0);

    // The scroll bar counts rows and ends with the last row at the bottom of the view.
    QScrollBar* bar = column->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 150);
    EXPECT_LT(bar->maximum(), 200);
    bar->setValue(bar->maximum());
    EXPECT_EQ(column->TopRow(), bar->maximum());

    // A new record puts the cursor on row 0, keeping its column, and scrolls back up.
    column->SetCursor(120, 3);
    column->InsertJournalRow("1300", " ", "newest");
    EXPECT_EQ(column->CursorRow(), 0);
    EXPECT_EQ(column->CursorColumn(), 3);
    EXPECT_EQ(column->TopRow(), 0);

    // Out-of-range requests stay within the grid.
    column->SetCursor(5000, 9);
    EXPECT_EQ(column->CursorRow(), 200);
    EXPECT_EQ(column->CursorColumn(), 3);
}

TEST_F(JournalColumnTest, MousePressMovesTheCursorAndIsReported) {
    SetWindowWidths();
    for (int i = 0; i < 5; ++i) column->InsertJournalRow("1200", " ", "row");
    column->ResetCursor();
    QSignalSpy spy(column.get(), &JournalColumn::MousePressed);

    QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, QPoint(35 + 10 + 20, 2 * line + line / 2));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(column->CursorRow(), 2);
    EXPECT_EQ(column->CursorColumn(), 2);

    // Another button is reported but leaves the cursor.
    QTest::mouseClick(column->viewport(), Qt::RightButton, {}, QPoint(5, 4 * line + line / 2));
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(column->CursorRow(), 2);

    // Below the last row nothing moves.
    QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, QPoint(5, 5 * line + 10));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(column->CursorRow(), 2);
    EXPECT_EQ(column->CursorColumn(), 2);
}

TEST(JournalColumnFont, FollowsTheWindowFont) {
    QWidget window;
    auto* column = new JournalColumn(QColor(192, 192, 192), &window);
    QFont font = window.font();
    font.setPointSize(12);
    window.setFont(font);
    EXPECT_EQ(column->font().pointSize(), 12);
    EXPECT_EQ(column->BandColour(), QColor(192, 192, 192));
}

}  // namespace
