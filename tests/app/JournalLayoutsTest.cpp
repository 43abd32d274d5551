// The journal column's layout cache: the layouts are kept for a font and a set of widths, a
// row's short time and marker texts share one layout, and a generation that comes round again
// is reported so that no old measure passes for a new one.
#include "app/JournalLayouts.h"
#include "records/JournalRows.h"

#include <QFont>

#include <gtest/gtest.h>

using vakto::JournalLayouts;
using vakto::JournalRows;

namespace {

const JournalLayouts::Widths Widths{30, 10, 217, 0};

TEST(JournalLayouts, KeptLayoutsAreSharedForShortCellsAndDroppedWithTheFont) {
    JournalRows rows;
    for (const char* text : {"first text", "second text, a good deal longer than the column is wide"}) {
        const std::size_t index = rows.AppendRow();
        rows.SetCells(index, QStringLiteral("1405"), QStringLiteral("*"), QString::fromLatin1(text));
    }
    const std::size_t empty = rows.AppendRow();
    const QFont font(QStringLiteral("MS Sans Serif"), 8);
    JournalLayouts layouts;
    const std::array<int, 3> first = layouts.LayOut(rows, 0, font, Widths);
    const std::array<int, 3> second = layouts.LayOut(rows, 1, font, Widths);
    for (int h : first) EXPECT_GT(h, 0);
    EXPECT_GT(second[2], first[2]) << "the long text wraps to more lines";
    const JournalLayouts::CellLayouts& a = layouts.Cells(rows, 0, font, Widths);
    const JournalLayouts::CellLayouts& b = layouts.Cells(rows, 1, font, Widths);
    EXPECT_EQ(a[0], b[0]) << "one layout for the same time";
    EXPECT_EQ(a[1], b[1]) << "one layout for the same marker";
    EXPECT_NE(a[2], b[2]);
    // An empty row is as high as an empty cell and lays nothing out.
    const std::array<int, 3> none = layouts.LayOut(rows, empty, font, Widths);
    for (int h : none) EXPECT_EQ(h, layouts.EmptyCellHeight(font));
    for (const auto& cell : layouts.Cells(rows, empty, font, Widths)) EXPECT_EQ(cell, nullptr);

    // A row forgotten is laid out again when asked for; a drop starts a new generation.
    const auto kept = a[2];
    layouts.Forget(0);
    EXPECT_NE(layouts.Cells(rows, 0, font, Widths)[2], kept);
    const std::uint16_t generation = layouts.Generation();
    EXPECT_FALSE(layouts.Drop());
    EXPECT_NE(layouts.Generation(), generation);
}

TEST(JournalLayouts, AGenerationThatComesRoundAgainIsReportedAndNeverZero) {
    JournalLayouts layouts;
    int wraps = 0;
    for (int i = 0; i < 70000; ++i) {
        if (layouts.Drop()) ++wraps;
        ASSERT_NE(layouts.Generation(), 0) << "after " << i + 1 << " drops";
    }
    EXPECT_EQ(wraps, 1);
}

}  // namespace
