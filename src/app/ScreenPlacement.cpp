#include "app/ScreenPlacement.h"

#include <QtGlobal>

#include <limits>

namespace vakto {
namespace {

// The band shows on the screen: its whole height, and enough of its width.
bool OnScreen(const QRect& band, const QRect& screen) {
    const QRect shown = band.intersected(screen);
    return !shown.isEmpty() && shown.height() == band.height() &&
           shown.width() >= qMin(ReachableWidth, band.width());
}

bool OnSomeScreen(const QRect& band, const QList<QRect>& screens) {
    for (const QRect& screen : screens)
        if (OnScreen(band, screen)) return true;
    return false;
}

// Squared distance from a point to a rectangle (0 inside it).
qint64 DistanceSquared(const QPoint& point, const QRect& rect) {
    const qint64 dx = point.x() < rect.left() ? rect.left() - point.x() : point.x() > rect.right() ? point.x() - rect.right() : 0;
    const qint64 dy = point.y() < rect.top() ? rect.top() - point.y() : point.y() > rect.bottom() ? point.y() - rect.bottom() : 0;
    return dx * dx + dy * dy;
}

}  // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame;
    const QRect title(frame.left(), frame.top(), frame.width(), qMin(TitleBand, frame.height()));
    const QRect bottom(frame.left(), frame.bottom() + 1 - qMin(BottomBand, frame.height()), frame.width(),
                       qMin(BottomBand, frame.height()));
    if (OnSomeScreen(title, screens) && OnSomeScreen(bottom, screens)) return frame;

    const QPoint titleCentre = title.center();
    const QRect* nearest = &screens.front();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& screen : screens) {
        const qint64 d = DistanceSquared(titleCentre, screen);
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    const QRect& s = *nearest;
    QRect placed = frame;
    placed.setHeight(qMin(frame.height(), s.height()));
    const int left = frame.width() >= s.width() ? s.left() : qBound(s.left(), frame.left(), s.right() + 1 - frame.width());
    const int top = qBound(s.top(), frame.top(), s.bottom() + 1 - placed.height());
    placed.moveTo(left, top);
    return placed;
}

}  // namespace vakto
