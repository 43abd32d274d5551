#pragma once

#include "app/JournalLayouts.h"
#include "records/JournalRows.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QTextLayout>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vakto {

// One journal column of the main window: rows of four cells (time, delay marker, text and an
// empty cursor cell), newest record at the top. Drawn by hand so that adding a record at the top
// never copies every row and only the rows in view are measured. A row is measured, laid out and
// drawn once: the first time it is in view after it was inserted or after the font, the palette
// or a column's width changed; a paint then only copies the finished row pictures.
class JournalColumn : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int ColumnCount = 4;
    static constexpr int InitialColumnWidth = 64;
    static constexpr int InitialRowHeight = 24;

    explicit JournalColumn(const QColor& bandColour, QWidget* parent = nullptr);

    // Adds a row above the others unless the column is empty (the time cell of its last row is
    // empty), in which case row 0 is filled in place; the cursor goes to row 0 keeping its column.
    void InsertJournalRow(const QString& time, const QString& marker, const QString& text);
    // Cuts the column back to its top row, which keeps its cells.
    void CutBackToTopRow();
    // A handle of the top row that stays its own while rows are added above it (until the column
    // is cut back), and the change of that row's marker cell.
    std::size_t TopRowHandle() const { return rows_.Size() - 1; }
    void SetMarker(std::size_t handle, const QString& marker);

    int RowCount() const;
    // Columns 0 time, 1 marker, 2 text, 3 the cursor cell (always empty). Out of range: empty.
    QString Cell(int row, int column) const;
    bool IsEmpty() const;

    void SetColumnWidth(int column, int width);
    int ColumnWidth(int column) const;

    // Setting the default row height, even to the value it has, drops every grown row height.
    void SetDefaultRowHeight(int height);
    int DefaultRowHeight() const;
    int RowHeight(int row) const;

    // Moving the cursor brings its row into view.
    void SetCursor(int row, int column);
    int CursorRow() const;
    int CursorColumn() const;
    // Row 0 keeping the column, then column 3.
    void ResetCursor();

    int TopRow() const;
    QColor BandColour() const { return bandColour_; }
    // How many times a row was measured so far (the paints of the same rows measure nothing).
    int RowMeasurements() const { return rowMeasurements_; }

signals:
    // Emitted after the column handled a mouse press itself.
    void MousePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    // What the column knows of a row's place and layout (its cells are in rows_, at the same
    // index).
    struct RowMeasures {
        int height = 0;  // 0: the default row height
        // The word-wrapped height of each of the three cells, valid while layout is the
        // generation of the column's layouts_ (0: never measured).
        std::uint16_t cellHeights[3] = {0, 0, 0};
        std::uint16_t needed = 0;  // the tallest cell, the empty cursor cell included
        std::uint16_t layout = 0;
    };
    // View row r is element size-1-r.
    std::size_t IndexOf(int row) const { return rows_.Size() - 1 - static_cast<std::size_t>(row); }
    RowMeasures& MeasuresAt(int row) { return measures_[IndexOf(row)]; }
    const RowMeasures& MeasuresAt(int row) const { return measures_[IndexOf(row)]; }
    void GrowRow(int row, int height);
    // Measures the row's cells unless they were measured for the current font and widths. The
    // measure lays the texts out, and the layouts are kept for drawing them: a text is shaped
    // once for both.
    void MeasureRow(int row);
    // The laid-out texts of a row in or near the view, kept until the font or a width changes.
    const JournalLayouts::CellLayouts& LaidOutCells(int row);
    // The height of an empty cell (the cursor cell's, say) in the column's font.
    int EmptyCellHeight() const;
    // The font or a column's width changed: every row is measured and laid out again when next
    // in view.
    void DropLayouts();
    // The finished pictures of a row in view: on the band colour and on the background. They are
    // drawn together the first time the row is painted and kept while it stays in or near the
    // view. A new top row moves every row down one place and so swaps their colours: the paint
    // after a post then copies pictures instead of drawing text again. A picture is made at the
    // device pixel ratio of the screen (sharp text on a high-density screen), a whole number of
    // device pixels each way, with any part of a device pixel past the row's bottom painted in
    // the colours the row ends with.
    const QPixmap& RowPicture(int row, int rowHeight, bool band, int cursorCellHeight);
    // Copies a row's picture pixel for pixel to the device pixels the row covers in the view.
    void DrawRowPicture(QPainter& painter, int row, int y, int rowHeight, int cursorCellHeight);
    // Draws a row with its top at y; the cells' colours go on for `below` pixels under the row.
    void PaintRow(QPainter& painter, int row, int y, int rowHeight, bool band, int cursorCellHeight,
                  int below = 0);
    // The screen's device pixel ratio changed (the window moved to another screen, say): the
    // pictures and the layouts are made again, as after a change of font.
    void FollowDevicePixelRatio();
    // Keeps only the pictures and layouts of the rows in view and a few rows around it.
    void PrunePictures(int firstRow, int lastRow);
    // Marks the scroll bar's range as stale. Setting the range costs a relayout of the scroll
    // bars each time, so a burst of new rows (a whole history at start-up) sets it only once:
    // before anything reads the top row or scrolls, before a paint, or from the event loop.
    void UpdateScrollBar();
    // Sets the scroll bar's range now when it is stale.
    void SyncScrollBar() const;
    void ScrollToRow(int row);
    int RowAtY(int y) const;
    int ColumnAtX(int x) const;
    int ColumnLeft(int column) const;

    QColor bandColour_;
    JournalRows rows_;
    // One for each row of rows_, by the same index; appended with it, so they never move.
    std::deque<RowMeasures> measures_;
    std::vector<int> grownRows_;  // element indices of rows with a height of their own
    JournalLayouts::Widths widths_{InitialColumnWidth, InitialColumnWidth, InitialColumnWidth,
                                   InitialColumnWidth};
    int defaultRowHeight_ = InitialRowHeight;
    int rowMeasurements_ = 0;
    JournalLayouts layouts_;  // by element index, rows in or near the view
    struct Pictures {
        QPixmap band;   // on the band colour
        QPixmap plain;  // on the background
    };
    QHash<std::size_t, Pictures> pictures_;  // by element index, rows in or near the view
    qreal picturesRatio_ = 0;  // the device pixel ratio the pictures and layouts are for
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    mutable bool rangeStale_ = false;   // the scroll bar's range waits for SyncScrollBar
    bool syncQueued_ = false;           // a SyncScrollBar from the event loop is on its way
    bool repaintRequested_ = false;     // a new row asked for a repaint that has not come yet
};

}  // namespace vakto
