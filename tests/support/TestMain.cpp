// Entry point of every test program: a QApplication on the offscreen platform, so that widget
// tests run the real widgets without a display.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Under Wine the runner (build-windows/wine-run.sh) learns that the program started, and so
    // tells a launch that Wine failed from a test that failed.
    if (const QString marker = qEnvironmentVariable("VAKTO_STARTED_MARKER"); !marker.isEmpty()) {
        QFile started(marker);
        (void)started.open(QIODevice::WriteOnly);
    }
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
    return result;
}
