#include "app/JournalColumn.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace vakto {

namespace {

// Tall enough for any wrapped cell text; the measure only needs the width.
constexpr int MeasureHeight = 1 << 20;

}  // namespace

JournalColumn::JournalColumn(const QColor& bandColour, QWidget* parent)
    : QAbstractScrollArea(parent), bandColour_(bandColour), rows_(1) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    verticalScrollBar()->setSingleStep(1);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    rangeStale_ = true;
    SyncScrollBar();
}

void JournalColumn::InsertJournalRow(const QString& time, const QString& marker,
                                     const QString& text) {
    // The rows are kept newest-last, so a new top row is one append; the rows below keep their
    // own storage and simply move down one place in the view.
    if (!IsEmpty()) rows_.emplace_back();
    Row& top = RowAt(0);
    top.cells = {time, marker, text};
    UpdateScrollBar();
    SetCursor(0, cursorColumn_);
    viewport()->update();
}

void JournalColumn::CutBackToTopRow() {
    if (rows_.size() > 1) {
        rows_.erase(rows_.begin(), rows_.end() - 1);
        grownRows_.clear();
        if (rows_.front().height != 0) grownRows_.push_back(0);
    }
    cursorRow_ = 0;
    UpdateScrollBar();
    ScrollToRow(0);
    viewport()->update();
}

int JournalColumn::RowCount() const { return static_cast<int>(rows_.size()); }

QString JournalColumn::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount() || column < 0 || column >= 3) return QString();
    return RowAt(row).cells[static_cast<size_t>(column)];
}

bool JournalColumn::IsEmpty() const { return rows_.front().cells[0].isEmpty(); }

void JournalColumn::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= ColumnCount) return;
    widths_[static_cast<size_t>(column)] = std::max(0, width);
    viewport()->update();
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
    defaultRowHeight_ = height;
    // Only the rows that grew carry a height of their own; dropping them is all it takes.
    for (int index : grownRows_) {
        if (index >= 0 && index < RowCount()) rows_[static_cast<size_t>(index)].height = 0;
    }
    grownRows_.clear();
    UpdateScrollBar();
    viewport()->update();
}

int JournalColumn::DefaultRowHeight() const { return defaultRowHeight_; }

int JournalColumn::RowHeight(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    const int own = RowAt(row).height;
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
    Row& r = RowAt(row);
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
    SyncScrollBar();
    QPainter painter(viewport());
    painter.setFont(font());
    const QColor background = palette().color(QPalette::Base);
    const QColor textColour = palette().color(QPalette::Text);
    const QFontMetrics metrics(font());
    const int viewHeight = viewport()->height();
    const QRect dirty = event->rect();
    bool grew = false;

    int y = 0;
    for (int row = TopRow(); row < RowCount() && y < viewHeight; ++row) {
        const int rowHeight = RowHeight(row);
        if (y + rowHeight > dirty.top() && y <= dirty.bottom()) {
            const QColor fill = row % 2 == 0 ? bandColour_ : background;
            int x = 0;
            for (int column = 0; column < ColumnCount; ++column) {
                const int width = widths_[static_cast<size_t>(column)];
                if (width <= 0) continue;
                const QRect cell(x, y, width, rowHeight);
                x += width;
                painter.fillRect(cell, background);
                const QString text = column < 3 ? RowAt(row).cells[static_cast<size_t>(column)]
                                                : QString();
                const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
                const int needed =
                    metrics.boundingRect(QRect(0, 0, width, MeasureHeight), flags, text).height();
                if (RowHeight(row) < needed) {
                    // The row grows; the cell is painted by the repaint that follows.
                    GrowRow(row, needed);
                    grew = true;
                    continue;
                }
                painter.fillRect(QRect(cell.left(), cell.top(), width, needed), fill);
                painter.save();
                painter.setClipRect(cell);
                painter.setPen(textColour);
                painter.drawText(QRect(cell.left(), cell.top(), width, MeasureHeight), flags, text);
                painter.restore();
            }
            if (x < viewport()->width())
                painter.fillRect(QRect(x, y, viewport()->width() - x, rowHeight), background);
        }
        y += rowHeight;
    }
    if (y < viewHeight) painter.fillRect(QRect(0, y, viewport()->width(), viewHeight - y), background);

    if (grew) {
        QTimer::singleShot(0, this, [this] {
            UpdateScrollBar();
            viewport()->update();
        });
    }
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

void JournalColumn::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        viewport()->update();
}

}  // namespace vakto
