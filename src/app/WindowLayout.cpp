#include "app/WindowLayout.h"

namespace vakto {

// Every control is drawn by the style; the bottom strip keeps the allowance's margin from the
// client area's bottom edge (7 pixels under the input row).
bool VisualStylesActive() { return true; }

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
