#pragma once

#include <QRect>
#include <QScrollBar>

namespace vakto {

// The journal column's scroll bar. Every new record changes its range, but once the slider is
// as short as the style lets it be and the view stays at the top, nothing the bar shows moves:
// it then skips the repaint (the style's gradients made it a large part of a post's paint).
// Whatever a change makes visible — the slider's place or length, an end reached or left, the
// enabled state — is painted as before.
class JournalScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit JournalScrollBar(QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a paint of the bar depends on, apart from the style and the palette.
    struct Picture {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool enabled = false;
        bool sunken = false;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture() const;

    Picture painted_;
    bool paintedValid_ = false;
};

}  // namespace vakto
