#include "app/WindowLayout.h"

#include "platform/Platform.h"

namespace vakto {

bool VisualStylesActive() { return platform::VisualStylesActive(); }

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
