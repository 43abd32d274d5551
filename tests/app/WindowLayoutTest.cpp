#include "app/WindowLayout.h"

#include <gtest/gtest.h>

using namespace vakto;

namespace {

struct LayoutCase {
    int height;
    int allowance;
    BottomStrip expected;
};

TEST(WindowLayout, BottomStripFollowsTheOuterHeight) {
    const LayoutCase cases[] = {
        {511, 0, {374, 410, 406, 408, 402, 435, 434}},
        {511, 10, {364, 400, 396, 398, 392, 425, 424}},
        {300, 0, {163, 199, 195, 197, 191, 224, 223}},
        {300, 10, {153, 189, 185, 187, 181, 214, 213}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "H " << c.height << ", a " << c.allowance);
        const BottomStrip s = LayoutForHeight(c.height, c.allowance);
        EXPECT_EQ(s.gridHeight, c.expected.gridHeight);
        EXPECT_EQ(s.radioTop, c.expected.radioTop);
        EXPECT_EQ(s.clearNowTop, c.expected.clearNowTop);
        EXPECT_EQ(s.statusTop, c.expected.statusTop);
        EXPECT_EQ(s.connectionTop, c.expected.connectionTop);
        EXPECT_EQ(s.promptTop, c.expected.promptTop);
        EXPECT_EQ(s.inputTop, c.expected.inputTop);
    }
}

TEST(WindowLayout, AsBuiltSizesAndNoVisualStylesHere) {
    // The window as built: an outer height of 511 is a client area 452 high.
    EXPECT_EQ(452 + FrameAllowance, 511);
    EXPECT_EQ(WindowClientWidth, 587);
    EXPECT_EQ(MinimumOuterHeight, 300);
    EXPECT_FALSE(VisualStylesActive());
    EXPECT_EQ(VisualStylesAllowance(), 0);
}

}  // namespace
