#include "ColumnMeasures.h"

#include "ShownPixels.h"
#include "app/WrappedText.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QTextLayout>
#include <QTextStream>

#include <algorithm>

namespace columnmeasures {

const std::vector<ColumnShape>& Shapes() {
    // As the main window sets them for its font sizes.
    static const std::vector<ColumnShape> shapes{
        {8, 30, 10, 217, 11}, {10, 35, 10, 212, 13}, {12, 40, 10, 207, 16}};
    return shapes;
}

const ColumnShape* ShapeOf(int points) {
    for (const ColumnShape& shape : Shapes())
        if (shape.points == points) return &shape;
    return nullptr;
}

const std::vector<Record>& History() {
    static const std::vector<Record> records{
        {"1405", " ", "Tropo is opening up, 144 and 432 MHz look good tonight"},
        {"1358", "*", "QX7K JO70 59 59 144 MHz SSB"},
        {"1342", " ",
         "Aurora warning: the K index is up to 6 and the 2 m band is full of buzzing signals "
         "from the north, beam to 10 degrees"},
        {"1330", " ", "QRT for dinner"},
        {"1322", "*",
         QString::fromUtf8("Ärger über Öl: the balun-and-ferrite-and-coax-assembly-of-the-camp "
                           "broke")},
        {"1310", " ", "gm"},
    };
    return records;
}

ShownColumn ShowColumn(const ColumnShape& shape, const std::vector<Record>& records) {
    ShownColumn shown;
    shown.column = std::make_unique<vakto::JournalColumn>(BandColour);
    vakto::JournalColumn& column = *shown.column;
    column.setFont(QFont(QStringLiteral("MS Sans Serif"), shape.points));
    column.setGeometry(0, 0, 281, 377);
    column.SetColumnWidth(0, shape.timeWidth);
    column.SetColumnWidth(1, shape.markerWidth);
    column.SetColumnWidth(2, shape.textWidth);
    column.SetColumnWidth(3, 0);
    column.SetDefaultRowHeight(shape.rowHeight);
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        column.InsertJournalRow(it->time, it->marker, it->text);
    column.show();
    shown.pixels = ShownPixels(column);
    return shown;
}

QRect ShownColumn::ViewPixels() const {
    const qreal ratio = pixels.devicePixelRatio();
    const QRect view(column->viewport()->mapTo(column.get(), QPoint(0, 0)), column->viewport()->size());
    const QPoint topLeft(qRound(view.left() * ratio), qRound(view.top() * ratio));
    const QPoint end(qRound((view.left() + view.width()) * ratio), qRound((view.top() + view.height()) * ratio));
    return QRect(topLeft, end - QPoint(1, 1));
}

QRect ShownColumn::RowPixels(int row) const {
    const qreal ratio = pixels.devicePixelRatio();
    const QRect view(column->viewport()->mapTo(column.get(), QPoint(0, 0)), column->viewport()->size());
    int y = 0;
    for (int r = column->TopRow(); r < row; ++r) y += column->RowHeight(r);
    const int top = qRound((view.top() + y) * ratio);
    const int bottom = qRound((view.top() + y + column->RowHeight(row)) * ratio);
    return QRect(ViewPixels().left(), top, ViewPixels().width(), bottom - top) & ViewPixels();
}

QRect InkWithin(const QImage& pixels, const QRect& area, const QColor& background) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            if (pixel != BandColour.rgb() && pixel != background.rgb()) ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

std::vector<RowMeasure> MeasureColumn(const ColumnShape& shape) {
    const ShownColumn shown = ShowColumn(shape, History());
    const qreal ratio = shown.pixels.devicePixelRatio();
    const QColor background = shown.column->palette().color(QPalette::Base);
    std::vector<RowMeasure> rows;
    for (int row = 0; row < shown.column->RowCount(); ++row) {
        RowMeasure measure;
        measure.height = shown.column->RowHeight(row);
        QTextLayout layout;
        vakto::LayOutWrappedText(layout, shown.column->Cell(row, 2), shown.column->font(), shape.textWidth);
        for (int line = 1; line < layout.lineCount(); ++line) measure.wraps << layout.lineAt(line).textStart();
        const QRect rowPixels = shown.RowPixels(row);
        const QRect ink = InkWithin(shown.pixels, rowPixels, background);
        if (!ink.isEmpty())
            measure.ink = QRectF(QPointF(ink.topLeft() - rowPixels.topLeft()) / ratio, QSizeF(ink.size()) / ratio);
        rows.push_back(measure);
    }
    return rows;
}

QString Describe(const std::vector<RowMeasure>& rows) {
    QString text;
    QTextStream out(&text);
    for (const RowMeasure& row : rows) {
        out << "height " << row.height << " ink " << row.ink.left() << ' ' << row.ink.top() << ' '
            << row.ink.width() << ' ' << row.ink.height() << " wraps";
        for (int wrap : row.wraps) out << ' ' << wrap;
        out << '\n';
    }
    return text;
}

std::vector<RowMeasure> Parse(const QString& description) {
    std::vector<RowMeasure> rows;
    for (const QString& line : description.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 8 || words[0] != "height" || words[2] != "ink" || words[7] != "wraps") return {};
        RowMeasure row;
        row.height = words[1].toInt();
        row.ink = QRectF(words[3].toDouble(), words[4].toDouble(), words[5].toDouble(), words[6].toDouble());
        for (qsizetype i = 8; i < words.size(); ++i) row.wraps << words[i].toInt();
        rows.push_back(row);
    }
    return rows;
}

}  // namespace columnmeasures
