#include "app/JournalScrollBar.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionSlider>

namespace vakto {

JournalScrollBar::JournalScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

JournalScrollBar::Picture JournalScrollBar::CurrentPicture() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    Picture picture;
    picture.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    picture.atMinimum = option.sliderValue == option.minimum;
    picture.atMaximum = option.sliderValue == option.maximum;
    picture.enabled = isEnabled() && option.minimum != option.maximum;
    picture.sunken = isSliderDown();
    return picture;
}

void JournalScrollBar::sliderChange(SliderChange change) {
    // A change that leaves the picture as it was painted needs no paint; the next real change
    // (or an expose) paints as usual.
    if (change == SliderRangeChange && paintedValid_ && isVisible() && CurrentPicture() == painted_) return;
    QScrollBar::sliderChange(change);
}

void JournalScrollBar::paintEvent(QPaintEvent* event) {
    QScrollBar::paintEvent(event);
    painted_ = CurrentPicture();
    paintedValid_ = true;
}

void JournalScrollBar::changeEvent(QEvent* event) {
    // A new style, palette or font may draw the same values differently.
    paintedValid_ = false;
    QScrollBar::changeEvent(event);
}

void JournalScrollBar::resizeEvent(QResizeEvent* event) {
    paintedValid_ = false;
    QScrollBar::resizeEvent(event);
}

}  // namespace vakto
