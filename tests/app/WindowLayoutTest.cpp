#include "FormGeometry.h"
#include "MainWindowFixture.h"
#include "app/WindowLayout.h"
#include "platform/Platform.h"
#include "SystemErrors.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vakto;

namespace {

// The rows of the strip in a list, with their names for the failure messages.
std::vector<std::pair<const char*, int>> Rows(const BottomStrip& s) {
    return {{"gridHeight", s.gridHeight},       {"radioTop", s.radioTop},   {"clearNowTop", s.clearNowTop},
            {"statusTop", s.statusTop},         {"connectionTop", s.connectionTop},
            {"promptTop", s.promptTop},         {"inputTop", s.inputTop}};
}

// Every row moves down as far as the outer height grows (the columns grow by as much), and the
// visual-styles allowance lifts every row by its own size; where the rows then lie in the client
// area is the shown window's test below.
TEST(WindowLayout, BottomStripMovesWithTheOuterHeightAndTheAllowance) {
    const auto designed = Rows(LayoutForHeight(511, 10));
    for (int height : {300, 301, 452, 511, 700, 1200}) {
        for (int allowance : {0, 10}) {
            SCOPED_TRACE(testing::Message() << "H " << height << ", a " << allowance);
            const auto rows = Rows(LayoutForHeight(height, allowance));
            const int moved = (height - 511) - (allowance - 10);
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i].second, designed[i].second + moved) << rows[i].first;
        }
    }
}

// The shown window at the minimum, the designed and a tall height: every control of the bottom
// strip, the hidden log fields too, lies wholly inside the client area under the menu bar, the
// input row keeps one distance from the bottom edge, and the columns end above the upper row.
// With the blog or the log fields as the target, no control lies outside the client area or
// runs over another.
class WindowLayoutShown : public MainWindowTestBase {};

TEST_F(WindowLayoutShown, TheBottomStripLiesWhollyInsideTheClientArea) {
    SKIP_TEXT_MEASURES_ON_WINDOWS();
    WriteSettings("LogStyle=1\r\n");  // the log target shows the log fields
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
        for (QRadioButton* target : {Radio("logRadio"), Radio("blogRadio")}) {
            SCOPED_TRACE(target->objectName().toStdString());
            QTest::mouseClick(target, Qt::LeftButton);
            ASSERT_EQ(Edit("callsignEdit")->isVisible(), target == Radio("logRadio"));
            ExpectInsideAndApart(*client);
        }
    }
}

// The visual-styles answer is asked once for all layout passes, and again when the window hears of
// a theme change (Windows' WM_THEMECHANGED, which Qt hands on as QEvent::ThemeChange): the frame's
// allowance follows the new answer, the client area keeps its height.
class VisualStylesRefresh : public MainWindowTestBase {
protected:
    void TearDown() override {
        MainWindowTestBase::TearDown();
        platform::SetVisualStylesQuestionForTesting({});
    }
};

TEST_F(VisualStylesRefresh, AThemeChangeAsksAgainAndTheFrameFollows) {
    int asked = 0;
    bool answer = true;
    platform::SetVisualStylesQuestionForTesting([&] {
        ++asked;
        return answer;
    });
    vakto::MainWindow& w = Start();
    w.SetWindowHeight(511);
    ASSERT_EQ(w.WindowHeight(), 511);
    const int minimum = w.minimumHeight();
    EXPECT_EQ(asked, 1);
    const auto themeChange = [&] {
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&w, &change);
    };
    for (const bool styles : {false, true}) {
        SCOPED_TRACE(styles ? "switched on" : "switched off");
        const int before = asked;
        answer = styles;
        // Until the window hears of the change, every pass keeps the answer it had.
        for (int height : {400, 511}) w.SetWindowHeight(height);
        EXPECT_EQ(asked, before);
        EXPECT_EQ(VisualStylesAllowance(), styles ? 0 : 10);
        ASSERT_EQ(w.WindowHeight(), 511);
        const int client = w.height();
        const int blogTop = Radio("blogRadio")->y();
        themeChange();
        EXPECT_EQ(asked, before + 1);
        EXPECT_EQ(platform::VisualStylesActive(), styles);
        EXPECT_EQ(VisualStylesAllowance(), styles ? 10 : 0);
        EXPECT_EQ(w.height(), client);
        EXPECT_EQ(Radio("blogRadio")->y(), blogTop);
        EXPECT_EQ(w.WindowHeight(), styles ? 521 : 501);
        EXPECT_EQ(w.minimumHeight(), styles ? minimum : minimum + 10);
    }
    // A theme change that keeps the answer asks again and changes nothing.
    const int client = w.height();
    themeChange();
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(w.height(), client);
    EXPECT_EQ(w.minimumHeight(), minimum);
}

}  // namespace
