// Where the window opens, given the saved place and the screens.
#include "app/ScreenPlacement.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(PlaceOnScreens, KeepsAReachablePlaceAndBringsTheRestOntoTheNearestScreen) {
    const QRect left(0, 0, 1920, 1050);      // a panel below it
    const QRect right(1920, 200, 1280, 1024);
    struct Case {
        const char* what;
        QRect saved;
        QList<QRect> screens;
        QRect placed;
    };
    const Case cases[] = {
        {"on the screen", {100, 80, 589, 511}, {left}, {100, 80, 589, 511}},
        {"partly off the side, both bands reachable", {-300, 80, 589, 511}, {left}, {-300, 80, 589, 511}},
        {"at the top edge", {100, 0, 589, 511}, {left}, {100, 0, 589, 511}},
        {"title bar above the screen", {100, -10, 589, 511}, {left}, {100, 0, 589, 511}},
        {"bottom strip below the screen", {100, 700, 589, 511}, {left}, {100, 539, 589, 511}},
        {"off every screen, taller than them", {5000, -500, 589, 5000}, {left}, {1331, 0, 589, 1050}},
        {"far to the left", {-3000, 300, 589, 511}, {left}, {0, 300, 589, 511}},
        {"on the second screen", {2000, 300, 589, 511}, {left, right}, {2000, 300, 589, 511}},
        {"spanning two screens, bands on each", {1700, 300, 589, 511}, {left, right}, {1700, 300, 589, 511}},
        {"above the second screen: onto it", {2500, 100, 589, 511}, {left, right}, {2500, 200, 589, 511}},
        {"the second screen unplugged", {2000, 300, 589, 511}, {left}, {1331, 300, 589, 511}},
        {"a screen narrower than the window, reachable", {50, 50, 589, 511}, {QRect(0, 0, 480, 640)}, {50, 50, 589, 511}},
        {"a screen narrower than the window, off it", {600, 50, 589, 511}, {QRect(0, 0, 480, 640)}, {0, 50, 589, 511}},
        {"no screen known", {5000, 5000, 589, 511}, {}, {5000, 5000, 589, 511}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = PlaceOnScreens(c.saved, c.screens);
        EXPECT_EQ(placed, c.placed) << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    }
}
