#include "app/HintColours.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace vakto {
namespace {

double Channel(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double Luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) + 0.0722 * Channel(rgb.blueF());
}

QPalette WithHintColours(QPalette palette, const QColor& base, const QColor& text) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ToolTipBase, base);
        palette.setColor(group, QPalette::ToolTipText, text);
        // A tip label draws its text as window text on its window colour.
        palette.setColor(group, QPalette::Window, base);
        palette.setColor(group, QPalette::WindowText, text);
    }
    return palette;
}

// Gives every tip label the readable colours as it is shown: a style may set colours of its own
// when it polishes the label (the Windows styles take the theme's), which would win otherwise.
class HintPainter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("QTipLabel")) {
            auto* label = static_cast<QWidget*>(watched);
            label->setPalette(ReadableHintPalette(QGuiApplication::palette()));
        } else if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp) {
            QToolTip::setPalette(ReadableHintPalette(QGuiApplication::palette()));
        }
        return false;
    }
};

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette ReadableHintPalette(const QPalette& system) {
    const QColor base = system.color(QPalette::Active, QPalette::ToolTipBase);
    const QColor text = system.color(QPalette::Active, QPalette::ToolTipText);
    if (ContrastRatio(base, text) >= ReadableContrast) return WithHintColours(system, base, text);
    const QColor black(0, 0, 0), white(255, 255, 255);
    const QColor better = ContrastRatio(base, black) >= ContrastRatio(base, white) ? black : white;
    if (ContrastRatio(base, better) >= ReadableContrast) return WithHintColours(system, base, better);
    return WithHintColours(system, QColor(255, 255, 220), black);
}

void UseReadableHints() {
    static HintPainter* painter = nullptr;
    if (painter != nullptr || qApp == nullptr) return;
    painter = new HintPainter(qApp);
    qApp->installEventFilter(painter);
    QToolTip::setPalette(ReadableHintPalette(QGuiApplication::palette()));
}

}  // namespace vakto
