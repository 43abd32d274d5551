// Visual styles as the desktop reports them (IsThemeActive of uxtheme.dll), and the bottom
// strip's places that follow from the answer. The theme library reads the desktop's theme once
// a process, so each answer is checked in a new process of this test program, started after the
// theme was switched in the registry (only under Wine: its prefix is this test's own).
#include "MainWindowFixture.h"
#include "app/WindowLayout.h"
#include "platform/Platform.h"

#include <QLayout>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <windows.h>

using namespace vakto;

namespace {

const wchar_t* const ThemeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager";

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool SetThemeActive(const std::wstring& value) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, ThemeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const LONG result = ::RegSetValueExW(key, L"ThemeActive", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    ::RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

std::wstring ThemeActive() {
    wchar_t value[16] = {};
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_CURRENT_USER, ThemeKey, L"ThemeActive", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return {};
    return value;
}

class VisualStylesChild : public MainWindowTestBase {};

}  // namespace

// Run by the test below in a new process, with the answer the desktop gives.
TEST_F(VisualStylesChild, TheBottomStripFollowsTheAnswer) {
    const QByteArray expected = qgetenv("VAKTO_TEST_EXPECT_STYLES");
    if (expected.isEmpty()) GTEST_SKIP() << "started by VisualStyles.TheAnswerIsTheDesktopsAndPlacesTheBottomStrip";
    const bool active = expected == "1";
    EXPECT_EQ(platform::VisualStylesActive(), active);
    const int a = active ? 10 : 0;
    EXPECT_EQ(VisualStylesAllowance(), a);

    MainWindow& w = Start();
    for (int height : {511, 300, 700}) {
        SCOPED_TRACE(height);
        w.SetWindowHeight(height);
        ASSERT_EQ(w.WindowHeight(), height);
        EXPECT_EQ(Column("blogColumn")->height(), height - a - 137);
        EXPECT_EQ(Column("logColumn")->height(), height - a - 137);
        EXPECT_EQ(Radio("blogRadio")->y(), height - a - 101);
        EXPECT_EQ(Button("clearButton")->y(), height - a - 105);
        EXPECT_EQ(Label("outgoingStatus")->y(), height - a - 103);
        EXPECT_EQ(List("bandList")->y(), height - a - 103);
        EXPECT_EQ(ConnectionPanel()->y(), height - a - 109);
        EXPECT_EQ(Label("promptLabel")->y(), height - a - 76);
        EXPECT_EQ(Edit("inputEdit")->y(), height - a - 77);
        EXPECT_EQ(Edit("qsoInfoEdit")->y(), height - a - 77);
        EXPECT_EQ(Button("sendButton")->y(), height - a - 77);
    }

    // The frame without visual styles is thinner by the allowance, so the strip keeps its
    // distance from the client area's bottom edge whatever the answer: the input row's top lies
    // 28 pixels above it, as built.
    w.SetWindowHeight(511);
    w.layout()->activate();
    EXPECT_EQ(w.centralWidget()->height(), 511 - (active ? 59 : 49));
    EXPECT_EQ(w.centralWidget()->height() - Edit("inputEdit")->y(), 28);
}

TEST(VisualStyles, TheAnswerIsTheDesktopsAndPlacesTheBottomStrip) {
    if (!UnderWine())
        GTEST_SKIP() << "switches the desktop theme in the registry, which is done only under Wine";
    const std::wstring before = ThemeActive();
    for (const char* answer : {"0", "1"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(SetThemeActive(answer[0] == '1' ? L"1" : L"0"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VAKTO_TEST_EXPECT_STYLES"), QString::fromLatin1(answer));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=VisualStylesChild.TheBottomStripFollowsTheAnswer")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
    SetThemeActive(before.empty() ? L"1" : before);
}
