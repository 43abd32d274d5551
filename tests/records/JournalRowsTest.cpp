// The journal column's row store keeps its cells packed (one byte a character where the text
// allows it, UTF-16 otherwise): what goes in must come out unchanged however rows, cells and the
// store's blocks mix, a replaced row must leave the others alone, and a cut must keep the newest
// row whole and give the rest of the store back.
#include "records/JournalRows.h"

#include <gtest/gtest.h>

#include <string>

using vakto::JournalRows;

namespace {

struct Cells {
    QString time, marker, text;
};

std::size_t Append(JournalRows& rows, const Cells& cells) {
    const std::size_t index = rows.AppendRow();
    rows.SetCells(index, cells.time, cells.marker, cells.text);
    return index;
}

::testing::AssertionResult Holds(const JournalRows& rows, std::size_t index, const Cells& cells) {
    const QString want[] = {cells.time, cells.marker, cells.text};
    for (int column = 0; column < JournalRows::CellCount; ++column) {
        const QString got = rows.Cell(index, column);
        if (got != want[column] || rows.CellLength(index, column) != static_cast<std::size_t>(want[column].size()))
            return ::testing::AssertionFailure()
                   << "row " << index << ", cell " << column << ": " << got.left(40).toStdString() << " ("
                   << got.size() << " characters), expected " << want[column].left(40).toStdString() << " ("
                   << want[column].size() << ")";
    }
    return ::testing::AssertionSuccess();
}

TEST(JournalRows, CellsComeBackAsTheyWentIn) {
    const QString longLatin1(70000, QChar(0xE9));              // longer than a store block
    const QString hugeLatin1(3 * 1024 * 1024, QLatin1Char('h'));  // than any block
    const Cells table[] = {
        {"1200", " ", "plain text"},
        {"1201", "*", QStringLiteral("Windows-1252 \u20ac \u201cquoted\u201d \u0152")},
        {"1202", " ", QStringLiteral("caf\u00e9 na\u00efve \u00ff")},
        {"1203", " ", QStringLiteral("beyond the code page \u0416 \U0001F600")},
        {QStringLiteral("12\u00b703"), QStringLiteral("\u2022"), "wide time and marker"},
        {QStringLiteral("\u20ac"), " ", "a wide time alone"},
        {"1204", " ", QString()},
        {"1205", QString(), "no marker"},
        {QString(), QString(), QString()},
        {"1206", " ", longLatin1},
        {"1207", " ", longLatin1 + QStringLiteral("\u20ac")},
        {"1208", " ", QString(40000, QLatin1Char('w')) + QStringLiteral("\u20ac")},  // wide, after a full block
        {"1209", " ", hugeLatin1},
        {"1210", " ", hugeLatin1 + QStringLiteral("\u20ac")},
        {"1211", " ", "after the long ones"},
    };
    JournalRows rows;
    for (const Cells& cells : table) Append(rows, cells);
    ASSERT_EQ(rows.Size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) EXPECT_TRUE(Holds(rows, i, table[i]));

    // Many short rows across several store blocks, every tenth one wide: a row on either side of
    // any block boundary must come back as it went in, and the rows before stay as they were.
    const auto many = [](int i) {
        return Cells{QString::number(i), " ",
                     i % 10 == 0 ? QStringLiteral("row %1 \u20ac").arg(i) : QStringLiteral("row %1").arg(i)};
    };
    for (int i = 0; i < 20000; ++i) Append(rows, many(i));
    ASSERT_EQ(rows.Size(), std::size(table) + 20000);
    for (int i = 0; i < 20000; ++i) ASSERT_TRUE(Holds(rows, std::size(table) + static_cast<std::size_t>(i), many(i)));
    for (std::size_t i = 0; i < std::size(table); ++i) EXPECT_TRUE(Holds(rows, i, table[i]));
}

TEST(JournalRows, ACharacterBeyondLatin1AnywhereInAnyCellKeepsTheRowWhole) {
    // Every place in cells of 1 to 24 characters: the copy goes eight, four and one characters
    // at a time, and a wide character in any of those steps must turn the whole row to UTF-16.
    JournalRows rows;
    for (char16_t wide : {u'\u0100', u'\u0152', u'\u01FF', u'\u20AC', u'\uFF00'}) {
        for (int length = 1; length <= 24; ++length) {
            for (int at = 0; at < length; ++at) {
                for (int column = 0; column < JournalRows::CellCount; ++column) {
                    Cells cells{"1200", " ", "text"};
                    QString* cell = column == 0 ? &cells.time : column == 1 ? &cells.marker : &cells.text;
                    *cell = QString(length, QLatin1Char('x'));
                    (*cell)[at] = QChar(wide);
                    const std::size_t index = Append(rows, cells);
                    ASSERT_TRUE(Holds(rows, index, cells))
                        << int(wide) << " at " << at << " of " << length << " in cell " << column;
                }
            }
        }
    }
}

TEST(JournalRows, ACellIsReadWholeOrCutToItsFirstCharacters) {
    struct Case {
        QString text;
        std::size_t maxLength;
        QString expected;
    };
    const Case cases[] = {
        {"0123456789", 4, "0123"},
        {"0123456789", 10, "0123456789"},
        {"0123456789", 11, "0123456789"},
        {"0123456789", 0, QString()},
        {QStringLiteral("\u20ac123456789"), 3, QStringLiteral("\u20ac12")},
        {QStringLiteral("\u00e9\u00e9\u00e9"), 2, QStringLiteral("\u00e9\u00e9")},
        {QString(), 5, QString()},
    };
    JournalRows rows;
    for (const Case& c : cases) {
        const std::size_t index = Append(rows, {"1200", "*", c.text});
        EXPECT_EQ(rows.Cell(index, 2, c.maxLength), c.expected) << c.text.toStdString() << " / " << c.maxLength;
        // The cut applies to the cell read: the time and the marker before it are not cut into.
        EXPECT_EQ(rows.Cell(index, 0, 2), QStringLiteral("12"));
        EXPECT_EQ(rows.Cell(index, 1, 1), QStringLiteral("*"));
    }
}

TEST(JournalRows, ReplacedCellsChangeTheirRowAlone) {
    // A marker set on an older row (a queue marked delayed, or posted live): the row may turn
    // from Latin-1 to UTF-16 and back, and its neighbours in the store keep their cells.
    struct Case {
        Cells before, after;
    };
    const Case cases[] = {
        {{"1200", "*", "narrow to narrow"}, {"1200", " ", "narrow to narrow"}},
        {{"1201", " ", "narrow to wide"}, {"1201", QStringLiteral("\u2022"), "narrow to wide"}},
        {{"1202", QStringLiteral("\u2022"), QStringLiteral("wide \u20ac to narrow")},
         {"1202", "*", QStringLiteral("wide \u00e9 to narrow")}},
        {{"1203", " ", "shorter"}, {"1203", " ", "a good deal longer than it was before"}},
        {{"1204", " ", "to empty"}, {QString(), QString(), QString()}},
    };
    JournalRows rows;
    const Cells neighbour{"1100", " ", QStringLiteral("neighbour \u0416")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.text.toStdString());
        const std::size_t below = Append(rows, neighbour);
        const std::size_t index = Append(rows, c.before);
        const std::size_t above = Append(rows, {"1300", " ", "above"});
        rows.SetCells(index, c.after.time, c.after.marker, c.after.text);
        EXPECT_TRUE(Holds(rows, index, c.after));
        EXPECT_TRUE(Holds(rows, below, neighbour));
        EXPECT_TRUE(Holds(rows, above, {"1300", " ", "above"}));
    }
}

TEST(JournalRows, KeepingTheNewestRowGivesTheRestOfTheStoreBack) {
    JournalRows rows;
    EXPECT_EQ(rows.ReservedBytes(), 0u);
    rows.AppendRow();
    EXPECT_EQ(rows.ReservedBytes(), 0u) << "an empty row takes no room";
    EXPECT_TRUE(Holds(rows, 0, {}));
    rows.KeepNewestOnly();  // one row: nothing to cut
    EXPECT_EQ(rows.Size(), 1u);

    for (int i = 0; i < 50000; ++i) Append(rows, {"1000", " ", QStringLiteral("old record %1").arg(i)});
    const Cells newest{"1100", "*", QStringLiteral("Delete all on server \u20ac")};
    Append(rows, newest);
    const std::size_t full = rows.ReservedBytes();
    ASSERT_GT(full, 512u * 1024u);

    rows.KeepNewestOnly();
    ASSERT_EQ(rows.Size(), 1u);
    EXPECT_TRUE(Holds(rows, 0, newest));
    EXPECT_LE(rows.ReservedBytes(), 64u * 1024u) << "was " << full;

    const std::size_t next = Append(rows, {"1101", " ", "new"});
    EXPECT_EQ(next, 1u);
    EXPECT_TRUE(Holds(rows, 0, newest));
    EXPECT_TRUE(Holds(rows, 1, {"1101", " ", "new"}));
}

TEST(JournalRows, LatinOneTextTakesOneByteACharacterAndOtherTextTwo) {
    // 20,000 rows of 100 characters each: 2,000,000 characters.
    struct Case {
        const char* what;
        QChar fill;
        double bytesPerCharacterAtMost;
        double bytesPerCharacterAtLeast;
    };
    const Case cases[] = {
        {"ASCII", QLatin1Char('a'), 1.1, 1.0},
        {"Latin-1", QChar(0xE9), 1.1, 1.0},
        {"beyond Latin-1", QChar(0x20AC), 2.2, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JournalRows rows;
        const QString text(95, c.fill);
        for (int i = 0; i < 20000; ++i) Append(rows, {"1405", " ", text});
        const double perCharacter = static_cast<double>(rows.ReservedBytes()) / (20000.0 * 100);
        EXPECT_LE(perCharacter, c.bytesPerCharacterAtMost);
        EXPECT_GE(perCharacter, c.bytesPerCharacterAtLeast);
        EXPECT_TRUE(Holds(rows, 12345, {"1405", " ", text}));
    }
}

}  // namespace
