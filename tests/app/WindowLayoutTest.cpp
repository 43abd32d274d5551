#include "MainWindowFixture.h"
#include "app/WindowLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// The shown window at the minimum, the designed and a tall height: every control of the bottom
// strip, the hidden log fields too, lies wholly inside the client area under the menu bar, the
// input row keeps one distance from the bottom edge, and the columns end above the upper row.
class WindowLayoutShown : public MainWindowTestBase {};

TEST_F(WindowLayoutShown, TheBottomStripLiesWhollyInsideTheClientArea) {
    vakto::MainWindow& w = Start();
    ShowActive();
    QWidget* client = w.centralWidget();
    const std::vector<QWidget*> strip = {Radio("blogRadio"),
                                         Radio("logRadio"),
                                         Button("clearButton"),
                                         Button("nowButton"),
                                         Label("outgoingStatus"),
                                         List("modeList"),
                                         List("bandList"),
                                         ConnectionPanel(),
                                         Button("connectionButton"),
                                         Label("promptLabel"),
                                         Edit("inputEdit"),
                                         Edit("utcStartEdit"),
                                         Edit("utcStopEdit"),
                                         Edit("callsignEdit"),
                                         Edit("sentReportEdit"),
                                         Edit("receivedReportEdit"),
                                         Edit("locatorEdit"),
                                         Edit("qsoInfoEdit"),
                                         Button("sendButton")};
    std::optional<int> inputMargin;
    for (int height : {300, 511, 700}) {
        SCOPED_TRACE(testing::Message() << "H " << height);
        w.SetWindowHeight(height);
        ASSERT_TRUE(WindowSizeSettled());
        ASSERT_EQ(w.WindowHeight(), height);
        const QRect area = client->rect();
        ASSERT_EQ(area.height(), client->height());
        ASSERT_LE(client->geometry().bottom(), w.rect().bottom());  // nothing of it under the frame
        int upperRowTop = area.bottom();
        for (QWidget* control : strip) {
            const QRect place(control->mapTo(client, QPoint(0, 0)), control->size());
            EXPECT_TRUE(area.contains(place))
                << control->objectName().toStdString() << " at " << place.y() << ".."
                << place.bottom() << ", client area 0.." << area.bottom();
            if (control->parentWidget() == client && control->y() < Edit("inputEdit")->y())
                upperRowTop = qMin(upperRowTop, control->y());
        }
        EXPECT_LT(Column("blogColumn")->geometry().bottom(), upperRowTop);
        EXPECT_LT(Column("logColumn")->geometry().bottom(), upperRowTop);
        const int margin = area.bottom() - Edit("inputEdit")->geometry().bottom();
        EXPECT_GT(margin, 0);
        if (inputMargin) {
            EXPECT_EQ(margin, *inputMargin);
        }
        inputMargin = margin;
    }
}

}  // namespace
