#include "app/JournalColumn.h"

#include "app/JournalScrollBar.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>
#include <QtMath>

#include <algorithm>

namespace vakto {

namespace {

static_assert(std::tuple_size_v<JournalLayouts::Widths> == JournalColumn::ColumnCount);

// Rows up to this many default row heights tall are painted from kept pictures.
constexpr int PictureLines = 4;

}  // namespace

JournalColumn::JournalColumn(const QColor& bandColour, QWidget* parent)
    : QAbstractScrollArea(parent), bandColour_(bandColour) {
    rows_.AppendRow();
    measures_.emplace_back();
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBar(new JournalScrollBar);
    verticalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(1);
    viewport()->setBackgroundRole(QPalette::Base);
    // The paint covers every pixel of the view itself: nothing beneath needs painting first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    picturesRatio_ = devicePixelRatioF();
    rangeStale_ = true;
    SyncScrollBar();
}

void JournalColumn::InsertJournalRow(const QString& time, const QString& marker,
                                     const QString& text) {
    // The rows are kept newest-last, so a new top row is one append; the rows below stay where
    // they are and simply move down one place in the view.
    if (!IsEmpty()) {
        rows_.AppendRow();
        measures_.emplace_back();
    } else {
        // The empty row filled in place is measured, laid out and drawn again.
        pictures_.remove(rows_.Size() - 1);
        layouts_.Forget(rows_.Size() - 1);
        measures_.back().layout = 0;
    }
    rows_.SetCells(IndexOf(0), time, marker, text);
    UpdateScrollBar();
    SetCursor(0, cursorColumn_);
    // One request repaints the whole view; a burst of rows need not ask again and again until
    // that paint has come.
    if (!repaintRequested_) {
        repaintRequested_ = true;
        viewport()->update();
    }
}

void JournalColumn::SetMarker(std::size_t handle, const QString& marker) {
    if (handle >= rows_.Size()) return;
    if (rows_.Cell(handle, 1) == marker) return;
    const QString time = rows_.Cell(handle, 0);
    const QString text = rows_.Cell(handle, 2);
    rows_.SetCells(handle, time, marker, text);
    // The row is measured, laid out and drawn again when next in view.
    measures_[handle].layout = 0;
    pictures_.remove(handle);
    layouts_.Forget(handle);
    viewport()->update();
}

void JournalColumn::CutBackToTopRow() {
    if (rows_.Size() > 1) {
        // Only the top row's cells are kept: they move to a fresh cell store and the old one,
        // with every other row's cells, is dropped. The row is measured again.
        const int height = measures_.back().height;
        rows_.KeepNewestOnly();
        measures_.clear();
        measures_.emplace_back();
        measures_.front().height = height;
        layouts_.ForgetAll();
        pictures_.clear();
        grownRows_.clear();
        if (height != 0) grownRows_.push_back(0);
    }
    cursorRow_ = 0;
    UpdateScrollBar();
    ScrollToRow(0);
    viewport()->update();
}

int JournalColumn::RowCount() const { return static_cast<int>(rows_.Size()); }

QString JournalColumn::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= 3) return QString();
    return rows_.Cell(IndexOf(row), column);
}

bool JournalColumn::IsEmpty() const { return rows_.CellLength(0, 0) == 0; }

void JournalColumn::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount) return;
    width = std::max(0, width);
    if (widths_[static_cast<size_t>(column)] == width) return;
    widths_[static_cast<size_t>(column)] = width;
    DropLayouts();
    viewport()->update();
}

void JournalColumn::DropLayouts() {
    pictures_.clear();
    // After 65535 changes the generations come round again: no row may look measured.
    if (layouts_.Drop())
        for (RowMeasures& row : measures_) row.layout = 0;
}

int JournalColumn::EmptyCellHeight() const { return layouts_.EmptyCellHeight(font()); }

void JournalColumn::MeasureRow(int row) {
    RowMeasures& r = MeasuresAt(row);
    if (r.layout == layouts_.Generation()) return;
    ++rowMeasurements_;
    const std::array<int, 3> heights = layouts_.LayOut(rows_, IndexOf(row), font(), widths_);
    for (int column = 0; column < 3; ++column)
        r.cellHeights[column] = static_cast<std::uint16_t>(std::clamp(heights[static_cast<size_t>(column)], 0, 0xFFFF));
    // The cursor cell holds no text; it is measured like any other cell, as empty text.
    const int cursorHeight = widths_[ColumnCount - 1] > 0 ? EmptyCellHeight() : 0;
    r.needed = std::max({r.cellHeights[0], r.cellHeights[1], r.cellHeights[2],
                         static_cast<std::uint16_t>(std::clamp(cursorHeight, 0, 0xFFFF))});
    r.layout = layouts_.Generation();
}

const JournalLayouts::CellLayouts& JournalColumn::LaidOutCells(int row) {
    return layouts_.Cells(rows_, IndexOf(row), font(), widths_);
}

int JournalColumn::ColumnWidth(int column) const {
    if (column < 0 || column >= ColumnCount) return 0;
    return widths_[static_cast<size_t>(column)];
}

void JournalColumn::SetDefaultRowHeight(int height) {
    height = std::max(1, height);
    // The same height with no grown rows changes nothing (the main window sets it after every
    // new record).
    if (height == defaultRowHeight_ && grownRows_.empty()) return;
    // Rows dropped back to the same default grow again at the next paint, to the measures they
    // keep; when each of them had grown to exactly that, the picture stays as it is and the
    // column need not be painted again for it.
    bool samePicture = height == defaultRowHeight_;
    defaultRowHeight_ = height;
    // Only the rows that grew carry a height of their own; dropping them is all it takes.
    for (int index : grownRows_) {
        if (index < 0 || index >= RowCount()) continue;
        RowMeasures& row = measures_[static_cast<size_t>(index)];
        if (row.layout != layouts_.Generation() || row.height != row.needed) samePicture = false;
        row.height = 0;
    }
    grownRows_.clear();
    UpdateScrollBar();
    if (!samePicture) viewport()->update();
}

int JournalColumn::DefaultRowHeight() const { return defaultRowHeight_; }

int JournalColumn::RowHeight(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    const int own = MeasuresAt(row).height;
    return own > 0 ? own : defaultRowHeight_;
}

void JournalColumn::SetCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 0, RowCount() - 1);
    cursorColumn_ = std::clamp(column, 0, ColumnCount - 1);
    ScrollToRow(cursorRow_);
}

int JournalColumn::CursorRow() const { return cursorRow_; }

int JournalColumn::CursorColumn() const { return cursorColumn_; }

void JournalColumn::ResetCursor() {
    SetCursor(0, cursorColumn_);
    SetCursor(0, ColumnCount - 1);
}

int JournalColumn::TopRow() const {
    SyncScrollBar();
    return verticalScrollBar()->value();
}

void JournalColumn::GrowRow(int row, int height) {
    RowMeasures& r = MeasuresAt(row);
    if (r.height == 0) grownRows_.push_back(RowCount() - 1 - row);
    r.height = height;
}

void JournalColumn::UpdateScrollBar() {
    rangeStale_ = true;
    if (syncQueued_) return;
    syncQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            syncQueued_ = false;
            SyncScrollBar();
        },
        Qt::QueuedConnection);
}

// The scroll bar counts whole rows: its value is the top row; at its end the last row sits at
// the bottom of the view. Only the rows that fit at the bottom are looked at.
void JournalColumn::SyncScrollBar() const {
    if (!rangeStale_) return;
    rangeStale_ = false;
    const int viewHeight = viewport()->height();
    int fitting = 0;
    int used = 0;
    for (int row = RowCount() - 1; row >= 0; --row) {
        used += RowHeight(row);
        if (used > viewHeight && fitting > 0) break;
        ++fitting;
        if (used >= viewHeight) break;
    }
    const int maxTop = std::max(0, RowCount() - std::max(1, fitting));
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, maxTop);
    bar->setPageStep(std::max(1, viewHeight / std::max(1, defaultRowHeight_)));
}

// Brings a row into view: up to the top when above the view, else far enough down that the row
// is the last whole row in view.
void JournalColumn::ScrollToRow(int row) {
    // Row 0 is always in range; any other row needs the range as it is now.
    if (row > 0) SyncScrollBar();
    QScrollBar* bar = verticalScrollBar();
    if (row <= bar->value()) {
        bar->setValue(row);
        return;
    }
    const int viewHeight = viewport()->height();
    int used = 0;
    for (int r = bar->value(); r <= row; ++r) used += RowHeight(r);
    if (used <= viewHeight) return;
    int top = row;
    used = RowHeight(row);
    while (top > 0 && used + RowHeight(top - 1) <= viewHeight) {
        --top;
        used += RowHeight(top);
    }
    bar->setValue(top);
}

int JournalColumn::ColumnLeft(int column) const {
    int x = 0;
    for (int c = 0; c < column; ++c) x += widths_[static_cast<size_t>(c)];
    return x;
}

int JournalColumn::RowAtY(int y) const {
    if (y < 0) return -1;
    int top = 0;
    for (int row = TopRow(); row < RowCount(); ++row) {
        const int bottom = top + RowHeight(row);
        if (y < bottom) return row;
        top = bottom;
        if (top > viewport()->height()) break;
    }
    return -1;
}

int JournalColumn::ColumnAtX(int x) const {
    if (x < 0) return -1;
    int left = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        const int right = left + widths_[static_cast<size_t>(c)];
        if (x < right) return c;
        left = right;
    }
    return -1;
}

void JournalColumn::paintEvent(QPaintEvent* event) {
    repaintRequested_ = false;
    FollowDevicePixelRatio();
    SyncScrollBar();
    const int viewHeight = viewport()->height();

    // The rows in view get their measures (taken once) and grow to fit their tallest cell. A row
    // never shrinks here; setting the default row height drops what grew.
    bool grew = false;
    int y = 0;
    for (int row = TopRow(); row < RowCount() && y < viewHeight; ++row) {
        MeasureRow(row);
        const RowMeasures& r = MeasuresAt(row);
        if (RowHeight(row) < r.needed) {
            GrowRow(row, r.needed);
            grew = true;
        }
        y += RowHeight(row);
    }
    if (grew) {
        UpdateScrollBar();
        SyncScrollBar();
    }

    const int cursorCellHeight = widths_[ColumnCount - 1] > 0 ? EmptyCellHeight() : 0;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int firstRow = TopRow();
    int lastRow = firstRow;
    y = 0;
    for (int row = firstRow; row < RowCount() && y < viewHeight; ++row) {
        const int rowHeight = RowHeight(row);
        if (y + rowHeight > dirty.top() && y <= dirty.bottom()) {
            // A row of a few lines is copied from its pictures; a taller one (a long text wrapped
            // over many lines) is drawn straight into the view, so that its pictures never take
            // megabytes.
            if (rowHeight <= PictureLines * defaultRowHeight_)
                DrawRowPicture(painter, row, y, rowHeight, cursorCellHeight);
            else
                PaintRow(painter, row, y, rowHeight, row % 2 == 0, cursorCellHeight);
        }
        lastRow = row;
        y += rowHeight;
    }
    if (y < viewHeight)
        painter.fillRect(QRect(0, y, viewport()->width(), viewHeight - y), palette().color(QPalette::Base));
    PrunePictures(firstRow, lastRow);
}

const QPixmap& JournalColumn::RowPicture(int row, int rowHeight, bool band, int cursorCellHeight) {
    Pictures& pictures = pictures_[IndexOf(row)];
    const qreal ratio = devicePixelRatioF();
    // Whole device pixels: at a ratio such as 1.5 a row of 13 pixels covers 19 or 20 device
    // pixels, as its place in the view falls.
    const QSize size(qCeil(viewport()->width() * ratio), qCeil(rowHeight * ratio));
    if (pictures.band.size() != size || pictures.band.devicePixelRatio() != ratio) {
        const int below = qCeil(size.height() / ratio) - rowHeight;
        for (QPixmap* picture : {&pictures.band, &pictures.plain}) {
            *picture = QPixmap(size);
            picture->setDevicePixelRatio(ratio);
            // A part of a device pixel column past the view's right edge.
            picture->fill(palette().color(QPalette::Base));
            QPainter painter(picture);
            PaintRow(painter, row, 0, rowHeight, picture == &pictures.band, cursorCellHeight, below);
        }
    }
    return band ? pictures.band : pictures.plain;
}

void JournalColumn::DrawRowPicture(QPainter& painter, int row, int y, int rowHeight, int cursorCellHeight) {
    const QPixmap& picture = RowPicture(row, rowHeight, row % 2 == 0, cursorCellHeight);
    // The row's corners in device pixels, rounded as the painter rounds the edges of a filled
    // rectangle: the rows copied one below the other cover the view without a gap or an
    // overlap, and each is copied without scaling.
    const QTransform toDevice = painter.deviceTransform();
    const QPointF topLeft = toDevice.map(QPointF(0, y));
    const QPointF bottomRight = toDevice.map(QPointF(viewport()->width(), y + rowHeight));
    const QPoint deviceTopLeft(qRound(topLeft.x()), qRound(topLeft.y()));
    const QSize deviceSize(std::min(qRound(bottomRight.x()) - deviceTopLeft.x(), picture.width()),
                           std::min(qRound(bottomRight.y()) - deviceTopLeft.y(), picture.height()));
    if (deviceSize.isEmpty()) return;
    // A pixmap's source rectangle is in its own device pixels.
    painter.drawPixmap(toDevice.inverted().mapRect(QRectF(deviceTopLeft, deviceSize)), picture,
                       QRectF(QPointF(0, 0), deviceSize));
}

void JournalColumn::PaintRow(QPainter& painter, int row, int y, int rowHeight, bool band, int cursorCellHeight,
                             int below) {
    painter.setFont(font());
    const QColor background = palette().color(QPalette::Base);
    painter.setPen(palette().color(QPalette::Text));
    const RowMeasures& r = MeasuresAt(row);
    const std::size_t index = IndexOf(row);
    const QColor fill = band ? bandColour_ : background;
    const JournalLayouts::CellLayouts* texts = nullptr;
    int x = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        const int width = widths_[static_cast<size_t>(column)];
        if (width <= 0) continue;
        const QRect cell(x, y, width, rowHeight);
        x += width;
        // The cell's text height in the fill colour, the rest of the row in the window's
        // background colour; what lies below the row goes on in the colour the cell ends with.
        const int needed = std::min(rowHeight, column < 3 ? int(r.cellHeights[column]) : cursorCellHeight);
        const int filled = needed < rowHeight ? needed : rowHeight + below;
        if (filled > 0) painter.fillRect(QRect(cell.left(), cell.top(), width, filled), fill);
        if (filled < rowHeight + below)
            painter.fillRect(QRect(cell.left(), cell.top() + filled, width, rowHeight + below - filled),
                             background);
        if (rows_.CellLength(index, column) == 0) continue;
        if (texts == nullptr) texts = &LaidOutCells(row);
        const JournalLayouts::LaidOutText* text = (*texts)[static_cast<size_t>(column)].get();
        if (text == nullptr) continue;
        painter.setClipRect(cell);
        text->layout.draw(&painter, cell.topLeft());
        painter.setClipping(false);
    }
    const int viewWidth = viewport()->width();
    if (x < viewWidth) painter.fillRect(QRect(x, y, viewWidth - x, rowHeight + below), background);
}

void JournalColumn::PrunePictures(int firstRow, int lastRow) {
    // Rows that left the view by a few places are dropped; a handful more than the view may
    // be kept for a moment, the view itself always.
    constexpr int Margin = 4;
    const qsizetype inView = lastRow - firstRow + 1;
    const std::size_t newest = rows_.Size() - 1;
    const std::size_t high = newest - static_cast<std::size_t>(std::max(0, firstRow - Margin));
    const std::size_t low = newest - static_cast<std::size_t>(std::min(RowCount() - 1, lastRow + Margin));
    if (pictures_.size() > inView + 3 * Margin) {
        for (auto it = pictures_.begin(); it != pictures_.end();) {
            if (it.key() < low || it.key() > high)
                it = pictures_.erase(it);
            else
                ++it;
        }
    }
    layouts_.Prune(low, high, inView + 3 * Margin);
}

void JournalColumn::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBar();
    SyncScrollBar();
}

void JournalColumn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        const int row = RowAtY(at.y());
        const int column = ColumnAtX(at.x());
        if (row >= 0 && column >= 0) SetCursor(row, column);
    }
    event->accept();
    emit MousePressed();
}

void JournalColumn::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

void JournalColumn::scrollContentsBy(int, int) { viewport()->update(); }

void JournalColumn::FollowDevicePixelRatio() {
    const qreal ratio = devicePixelRatioF();
    if (ratio == picturesRatio_) return;
    picturesRatio_ = ratio;
    DropLayouts();
}

bool JournalColumn::event(QEvent* event) {
    const bool handled = QAbstractScrollArea::event(event);
    // Qt tells a window's widgets that it moved to another screen, and from Qt 6.6 on that the
    // device pixel ratio changed on the same screen.
    bool ratioMayChange = event->type() == QEvent::ScreenChangeInternal;
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    ratioMayChange = ratioMayChange || event->type() == QEvent::DevicePixelRatioChange;
#endif
    if (ratioMayChange && devicePixelRatioF() != picturesRatio_) {
        FollowDevicePixelRatio();
        viewport()->update();
    }
    return handled;
}

void JournalColumn::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) DropLayouts();
    if (event->type() == QEvent::PaletteChange) pictures_.clear();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        viewport()->update();
}

}  // namespace vakto
