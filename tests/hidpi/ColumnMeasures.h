#pragma once

// A journal column as the main window shows it, measured from what the screen shows: the row
// heights, where the records' texts wrap and where their pixels lie, in logical pixels. The test
// of high-density screens takes these measures at its device pixel ratio and, through the
// column_measures program, at a ratio of 1, and compares them.

#include "app/Colours.h"
#include "app/JournalColumn.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace columnmeasures {

// The main window's journal column at one of its font sizes.
struct ColumnShape {
    int points;
    int timeWidth;
    int markerWidth;
    int textWidth;
    int rowHeight;
};
const std::vector<ColumnShape>& Shapes();
const ColumnShape* ShapeOf(int points);

struct Record {
    QString time;
    QString marker;
    QString text;
};
// A history of short and wrapped records, top row first.
const std::vector<Record>& History();

// The blog's band colour: unlike the log's silver, no grey of the text's smoothed edges is it.
const QColor BandColour = vakto::BlogBandColour;

// A column of the shape holding the records (top row first), shown and painted.
struct ShownColumn {
    std::unique_ptr<vakto::JournalColumn> column;
    QImage pixels;  // what the screen shows, in device pixels
    // The device pixels of a row in view within pixels.
    QRect RowPixels(int row) const;
    // The device pixels of the view within pixels.
    QRect ViewPixels() const;
};
ShownColumn ShowColumn(const ColumnShape& shape, const std::vector<Record>& records);

// The bounds of the pixels within area that are neither the band colour nor the background
// (the text's pixels), in device pixels; empty when there are none.
QRect InkWithin(const QImage& pixels, const QRect& area, const QColor& background);

struct RowMeasure {
    int height = 0;    // logical pixels
    QList<int> wraps;  // where each line of the record's text after the first starts
    QRectF ink;        // the text's pixels in logical pixels from the row's top-left corner
};
std::vector<RowMeasure> MeasureColumn(const ColumnShape& shape);

// One line a row, and back.
QString Describe(const std::vector<RowMeasure>& rows);
std::vector<RowMeasure> Parse(const QString& description);

}  // namespace columnmeasures
