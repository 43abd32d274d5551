#include "app/WindowLayout.h"

namespace vakto {

// Themed frames are a Windows matter (the theme library's IsThemeActive); this platform has none.
bool VisualStylesActive() { return false; }

int VisualStylesAllowance() { return VisualStylesActive() ? 10 : 0; }

BottomStrip LayoutForHeight(int outerHeight, int allowance) {
    const int base = outerHeight - allowance;
    BottomStrip strip{};
    strip.gridHeight = base - 137;
    strip.radioTop = base - 101;
    strip.clearNowTop = base - 105;
    strip.statusTop = base - 103;
    strip.connectionTop = base - 109;
    strip.promptTop = base - 76;
    strip.inputTop = base - 77;
    return strip;
}

}  // namespace vakto
