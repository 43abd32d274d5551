// The journal column keeps its cells packed (one byte a character where the text allows it); what
// goes in must come out unchanged, however the rows mix, and a cut keeps the top row whole.
#include "app/JournalColumn.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using vakto::JournalColumn;

namespace {

struct Cells {
    QString time, marker, text;
};

void ExpectRow(const JournalColumn& column, int row, const Cells& cells) {
    EXPECT_EQ(column.Cell(row, 0), cells.time) << "row " << row;
    EXPECT_EQ(column.Cell(row, 1), cells.marker) << "row " << row;
    EXPECT_EQ(column.Cell(row, 2), cells.text) << "row " << row;
}

TEST(JournalColumnStore, CellsComeBackAsTheyWentIn) {
    JournalColumn column(QColor(192, 192, 192));
    const QString longLatin1 = QString(70000, QChar(0xE9));  // longer than the first store block
    const QString hugeLatin1 = QString(3 * 1024 * 1024, QLatin1Char('h'));  // than any block
    const Cells rows[] = {
        {"1200", " ", "plain text"},
        {"1201", "*", QStringLiteral("Windows-1252 \u20ac \u201cquoted\u201d \u0152")},
        {"1202", " ", QStringLiteral("caf\u00e9 na\u00efve \u00ff")},
        {"1203", " ", QStringLiteral("beyond the code page \u0416 \U0001F600")},
        {QStringLiteral("12\u00b703"), QStringLiteral("\u2022"), "wide time and marker"},
        {"1204", " ", QString()},
        {"1205", QString(), "no marker"},
        {"1206", " ", longLatin1},
        {"1207", " ", longLatin1 + QStringLiteral("\u20ac")},
        {"1208", " ", hugeLatin1},
        {"1209", " ", hugeLatin1 + QStringLiteral("\u20ac")},
        {"1210", " ", "after the long ones"},
    };
    for (const Cells& cells : rows) column.InsertJournalRow(cells.time, cells.marker, cells.text);
    const int count = static_cast<int>(std::size(rows));
    ASSERT_EQ(column.RowCount(), count);
    for (int i = 0; i < count; ++i) ExpectRow(column, count - 1 - i, rows[i]);

    // Many short rows across several store blocks, every tenth one wide.
    for (int i = 0; i < 20000; ++i)
        column.InsertJournalRow(QString::number(i), " ",
                                i % 10 == 0 ? QStringLiteral("row %1 \u20ac").arg(i)
                                            : QStringLiteral("row %1").arg(i));
    ASSERT_EQ(column.RowCount(), count + 20000);
    // Every row: the rows are kept in chunks and their cells in blocks, and a row on either side
    // of any of those boundaries must come back as it went in.
    for (int i = 0; i < 20000; ++i) {
        const QString text =
            i % 10 == 0 ? QStringLiteral("row %1 \u20ac").arg(i) : QStringLiteral("row %1").arg(i);
        ASSERT_EQ(column.Cell(19999 - i, 0), QString::number(i)) << i;
        ASSERT_EQ(column.Cell(19999 - i, 2), text) << i;
    }
    for (int i = 0; i < count; ++i) ExpectRow(column, 20000 + count - 1 - i, rows[i]);
}

TEST(JournalColumnStore, ACharacterBeyondLatin1AnywhereKeepsTheRowWhole) {
    JournalColumn column(QColor(192, 192, 192));
    for (char16_t wide : {u'\u0100', u'\u0152', u'\u01FF', u'\u20AC', u'\uFF00'}) {
        for (int at = 0; at < 24; ++at) {
            QString text(24, QLatin1Char('x'));
            text[at] = QChar(wide);
            column.InsertJournalRow("1200", " ", text);
            ASSERT_EQ(column.Cell(0, 2), text) << int(wide) << "@" << at;
            QString time(QStringLiteral("1200"));
            time[at % 4] = QChar(wide);
            column.InsertJournalRow(time, " ", "x");
            ASSERT_EQ(column.Cell(0, 0), time) << int(wide) << "@" << at;
        }
    }
}

TEST(JournalColumnStore, CutKeepsTheTopRowWholeAndTheColumnGoesOn) {
    JournalColumn column(QColor(175, 187, 233));
    column.resize(281, 377);
    column.show();
    for (int i = 0; i < 5000; ++i) column.InsertJournalRow("1000", " ", QStringLiteral("old %1").arg(i));
    column.InsertJournalRow("1100", "*", QStringLiteral("Delete all on server \u20ac"));
    column.SetCursor(3000, 2);
    ASSERT_GT(column.TopRow(), 0);

    column.CutBackToTopRow();
    ASSERT_EQ(column.RowCount(), 1);
    ExpectRow(column, 0, {"1100", "*", QStringLiteral("Delete all on server \u20ac")});
    EXPECT_EQ(column.TopRow(), 0);
    EXPECT_EQ(column.verticalScrollBar()->maximum(), 0);

    column.InsertJournalRow("1101", " ", "new");
    ASSERT_EQ(column.RowCount(), 2);
    ExpectRow(column, 0, {"1101", " ", "new"});
    ExpectRow(column, 1, {"1100", "*", QStringLiteral("Delete all on server \u20ac")});
}

TEST(JournalColumnStore, ScrollRangeFollowsABurstOfRowsOnceTheEventLoopRuns) {
    JournalColumn column(QColor(175, 187, 233));
    column.resize(281, 377);
    column.show();
    column.SetDefaultRowHeight(20);
    for (int i = 0; i < 1000; ++i) column.InsertJournalRow("1000", " ", "row");
    // Read straight from the scroll bar (no call into the column) after the event loop ran: the
    // range is set on its first round, the scroll bar shows itself on the next.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const int fitting = column.viewport()->height() / 20;
    EXPECT_EQ(column.verticalScrollBar()->maximum(), 1000 - fitting);
    EXPECT_TRUE(column.verticalScrollBar()->isVisible());
    EXPECT_EQ(column.verticalScrollBar()->value(), 0);

    // Scrolling to a row uses the range as it is now, even before the event loop runs again.
    for (int i = 0; i < 1000; ++i) column.InsertJournalRow("1001", " ", "more");
    column.SetCursor(1900, 0);
    EXPECT_GT(column.TopRow(), 1000);
    EXPECT_EQ(column.verticalScrollBar()->maximum(), 2000 - fitting);
}

}  // namespace
