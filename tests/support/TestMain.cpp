// Entry point of every test program: a QApplication on the offscreen platform, so that widget
// tests run the real widgets without a display.
#include "SystemErrors.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
#ifdef Q_OS_WIN
    // The offscreen platform reads the fonts of one folder (QT_QPA_FONTDIR), the DejaVu fonts the
    // Linux tests measure; on Linux fontconfig stands DejaVu Sans in for the window's font.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"));
#endif
    const int result = RUN_ALL_TESTS();
#ifdef Q_OS_WIN
    // Under Wine a test program whose FTP transport thread talked to a real server sometimes
    // never gets through the process's teardown, after every test passed. The result is known
    // and written by then: the program ends at once, without the teardown. On Windows itself it
    // ends as any program does.
    if (UnderWine()) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(result));
    }
#endif
    return result;
}
