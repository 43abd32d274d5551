// On a high-density screen the journal column is drawn at a device pixel ratio above 1. This
// program runs with QT_SCALE_FACTOR in its environment (2 and 1.5, see tests/CMakeLists.txt),
// which the offscreen platform takes as the screen's ratio; the column must then be the picture
// it is at a ratio of 1, scaled: the same row heights and wrap points, the text where it lies at
// a ratio of 1 and of the same size, each record within its own row and the band colours on
// their rows. The stepwise-painted column of JournalColumnScreenTest runs here too.
#include "ColumnMeasures.h"

#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace columnmeasures;

namespace columnmeasures {
void PrintTo(const ColumnShape& shape, std::ostream* os) { *os << shape.points << " points"; }
}  // namespace columnmeasures

namespace {

qreal RatioOfEnvironment() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }

// The measures of the same column in a process at a device pixel ratio of 1.
std::vector<RowMeasure> MeasuredAtRatioOne(int points, QString* problem) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VAKTO_COLUMN_MEASURES), {QString::number(points)});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        *problem = QStringLiteral("column_measures failed: ") + QString::fromUtf8(child.readAllStandardError());
        return {};
    }
    return Parse(QString::fromUtf8(child.readAllStandardOutput()));
}

TEST(HighDensityScreen, ColumnIsDrawnAtTheRatioOfTheEnvironment) {
    const qreal ratio = RatioOfEnvironment();
    ASSERT_GT(ratio, 1.0) << "this program runs with QT_SCALE_FACTOR above 1";
    const ShownColumn shown = ShowColumn(Shapes().front(), History());
    EXPECT_DOUBLE_EQ(shown.column->devicePixelRatioF(), ratio);
    EXPECT_DOUBLE_EQ(shown.pixels.devicePixelRatio(), ratio);
    EXPECT_EQ(shown.pixels.height(), qRound(shown.column->height() * ratio));
}

class JournalAtRatio : public ::testing::TestWithParam<ColumnShape> {};

TEST_P(JournalAtRatio, RowsWrapAndHaveTheHeightsOfRatioOne) {
    QString problem;
    const std::vector<RowMeasure> expected = MeasuredAtRatioOne(GetParam().points, &problem);
    ASSERT_EQ(expected.size(), History().size()) << problem.toStdString();
    const std::vector<RowMeasure> measured = MeasureColumn(GetParam());
    ASSERT_EQ(measured.size(), expected.size());
    for (std::size_t row = 0; row < expected.size(); ++row) {
        EXPECT_EQ(measured[row].height, expected[row].height) << "row " << row;
        EXPECT_EQ(measured[row].wraps, expected[row].wraps) << "row " << row;
    }
}

// The text is as large as at a ratio of 1 and in the same place: the bounds of its pixels differ
// by less than a pixel and a half (the edges of the letters fall on finer pixels), where text
// drawn at another size or in another row would be off by many.
TEST_P(JournalAtRatio, TextLiesWhereItLiesAtRatioOne) {
    QString problem;
    const std::vector<RowMeasure> expected = MeasuredAtRatioOne(GetParam().points, &problem);
    ASSERT_EQ(expected.size(), History().size()) << problem.toStdString();
    const std::vector<RowMeasure> measured = MeasureColumn(GetParam());
    ASSERT_EQ(measured.size(), expected.size());
    constexpr qreal Tolerance = 1.5;
    for (std::size_t row = 0; row < expected.size(); ++row) {
        const QRectF want = expected[row].ink;
        const QRectF got = measured[row].ink;
        ASSERT_FALSE(want.isEmpty()) << "row " << row;
        EXPECT_LE(std::abs(got.left() - want.left()), Tolerance) << "row " << row;
        EXPECT_LE(std::abs(got.top() - want.top()), Tolerance) << "row " << row;
        EXPECT_LE(std::abs(got.right() - want.right()), Tolerance) << "row " << row;
        EXPECT_LE(std::abs(got.bottom() - want.bottom()), Tolerance) << "row " << row;
    }
}

// The rows cover the view one below the other, each on its own colour: the band colour on the
// rows 0, 2, 4 ..., the background on the others; below the last row the view is background.
TEST_P(JournalAtRatio, EachRowKeepsToItsOwnPixelsAndColour) {
    const ShownColumn shown = ShowColumn(GetParam(), History());
    const QColor background = shown.column->palette().color(QPalette::Base);
    int nextTop = shown.ViewPixels().top();
    for (int row = 0; row < shown.column->RowCount(); ++row) {
        const QRect pixels = shown.RowPixels(row);
        ASSERT_FALSE(pixels.isEmpty()) << "row " << row;
        EXPECT_EQ(pixels.top(), nextTop) << "row " << row;
        nextTop = pixels.bottom() + 1;
        // The time cell's first line is filled in the row's colour, from the row's first device
        // pixel on.
        const QColor fill = row % 2 == 0 ? BandColour : background;
        EXPECT_EQ(QColor(shown.pixels.pixel(pixels.topLeft())), fill) << "row " << row;
        if (row % 2 == 1) {
            int bandPixels = 0;
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x)
                    if (shown.pixels.pixel(x, y) == BandColour.rgb()) ++bandPixels;
            EXPECT_EQ(bandPixels, 0) << "row " << row;
        }
    }
    const QRect view = shown.ViewPixels();
    const QRect below(view.left(), nextTop, view.width(), view.bottom() + 1 - nextTop);
    ASSERT_FALSE(below.isEmpty());
    EXPECT_EQ(InkWithin(shown.pixels, below, background), QRect());
    for (int y = below.top(); y <= below.bottom(); ++y)
        ASSERT_EQ(QColor(shown.pixels.pixel(below.left(), y)), background) << "device line " << y;
}

// A record shown alone: its text lies in its row, and nothing of it (no text, no band colour)
// below.
TEST_P(JournalAtRatio, ARecordAloneStaysInItsRow) {
    for (const Record& record : History()) {
        const ShownColumn shown = ShowColumn(GetParam(), {record});
        const QColor background = shown.column->palette().color(QPalette::Base);
        const QRect row = shown.RowPixels(0);
        const QRect view = shown.ViewPixels();
        EXPECT_FALSE(InkWithin(shown.pixels, row, background).isEmpty()) << record.text.toStdString();
        int foreign = 0;
        for (int y = row.bottom() + 1; y <= view.bottom(); ++y)
            for (int x = view.left(); x <= view.right(); ++x)
                if (shown.pixels.pixel(x, y) != background.rgb()) ++foreign;
        EXPECT_EQ(foreign, 0) << record.text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(FontSizes, JournalAtRatio, ::testing::ValuesIn(Shapes()),
                         [](const ::testing::TestParamInfo<ColumnShape>& info) {
                             return std::to_string(info.param.points) + "Points";
                         });

}  // namespace
