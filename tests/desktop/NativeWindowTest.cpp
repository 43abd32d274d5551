// The main window on Windows' own window system (the windows platform, under Xvfb when run by
// Wine): no maximise button, a width the size limits hold, a height that can change, the native
// style and per-monitor DPI awareness.
#include "MainWindowFixture.h"

#include <QStyle>

#include <cstdio>

#include <gtest/gtest.h>

#include <windows.h>

using namespace vakto;

namespace {

class NativeWindow : public MainWindowTestBase {};

// The process's DPI awareness as its threads have it: 2 is per monitor; -1 when the system
// cannot tell (before Windows 10).
int DpiAwareness() {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
    using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
    const auto context = reinterpret_cast<GetContext>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    const auto awareness = reinterpret_cast<GetAwareness>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    if (context == nullptr || awareness == nullptr) return -1;
    return static_cast<int>(awareness(context()));
}

}  // namespace

TEST_F(NativeWindow, NoMaximiseButtonAFixedWidthTheNativeStyleAndPerMonitorDpi) {
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        GTEST_SKIP() << "needs Windows' own window system; the test desktop.native_window runs it "
                        "on the windows platform under Xvfb";
    MainWindow& w = Start();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 10000));
    const HWND hwnd = reinterpret_cast<HWND>(w.winId());
    ASSERT_NE(hwnd, nullptr);

    const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX) << "a maximise button";
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME) << "the height can be dragged";

    // The size limits Windows asks for before every size change: the width is held at the
    // window's own, the height may go down to the minimum and up.
    RECT frame{};
    ASSERT_TRUE(::GetWindowRect(hwnd, &frame));
    MINMAXINFO limits{};
    limits.ptMaxTrackSize = {::GetSystemMetrics(SM_CXMAXTRACK), ::GetSystemMetrics(SM_CYMAXTRACK)};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    const LONG width = frame.right - frame.left;
    EXPECT_EQ(limits.ptMinTrackSize.x, width);
    EXPECT_EQ(limits.ptMaxTrackSize.x, width);
    EXPECT_LT(limits.ptMinTrackSize.y, frame.bottom - frame.top);
    EXPECT_GT(limits.ptMaxTrackSize.y, frame.bottom - frame.top);

    // Dragging the right edge wider changes nothing.
    ::SetWindowPos(hwnd, nullptr, 0, 0, width + 150, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    // What the window system posted for the drag has been delivered once a zero-time timer started
    // now has run.
    bool delivered = false;
    QTimer::singleShot(0, [&delivered] { delivered = true; });
    QTRY_VERIFY(delivered);
    RECT after{};
    ::GetWindowRect(hwnd, &after);
    EXPECT_EQ(after.right - after.left, width);
    EXPECT_EQ(w.width(), 587);

    // A maximise asked for all the same (Wine under a window manager maximises on a double click
    // on the title bar): the window comes back in its normal state, as wide as before.
    ::ShowWindow(hwnd, SW_MAXIMIZE);
    QTRY_VERIFY_WITH_TIMEOUT(!::IsZoomed(hwnd), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!(w.windowState() & Qt::WindowMaximized), 5000);
    RECT restored{};
    ::GetWindowRect(hwnd, &restored);
    EXPECT_EQ(restored.right - restored.left, width);
    EXPECT_EQ(w.width(), 587);

    // The window's own icon in the title bar, the task bar and Alt+Tab, not the generic one.
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0), 0) << "no large icon";
    EXPECT_NE(::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0), 0) << "no small icon";

    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("windowsvista"));
    const int dpi = DpiAwareness();
    if (dpi == -1) {
        std::printf("The system cannot tell the DPI awareness (before Windows 10).\n");
    } else {
        EXPECT_EQ(dpi, 2) << "not aware of each monitor's DPI";
    }
}
