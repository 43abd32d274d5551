// Prints the measures of the main window's journal column at a font size (8, 10 or 12 points),
// taken from what the screen shows, one line a row (see tests/hidpi/ColumnMeasures.h). The test
// of high-density screens runs it at a device pixel ratio of 1 to compare against.
//
//   column_measures POINTS
#include "ColumnMeasures.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const columnmeasures::ColumnShape* shape =
        argc == 2 ? columnmeasures::ShapeOf(QString::fromLocal8Bit(argv[1]).toInt()) : nullptr;
    if (shape == nullptr) {
        std::fputs("usage: column_measures 8|10|12\n", stderr);
        return 2;
    }
    std::fputs(columnmeasures::Describe(columnmeasures::MeasureColumn(*shape)).toUtf8().constData(), stdout);
    return 0;
}
