// Entry point of every test program: a QApplication on the offscreen platform, so that widget
// tests run the real widgets without a display.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    // Under Wine the runner (build-windows/wine-run.sh) learns that the program started, and so
    // tells a launch that Wine failed from a test that failed.
    if (const QString marker = qEnvironmentVariable("VAKTO_STARTED_MARKER"); !marker.isEmpty()) {
        QFile started(marker);
        (void)started.open(QIODevice::WriteOnly);
    }
#ifdef Q_OS_WIN
    // Windows keeps its zone in its own settings, which Wine takes from the Linux side's TZ (a zone
    // name such as Pacific/Chatham). The C runtime would read TZ as well, knows no such names and
    // would take them for UTC: it is taken out, and the runtime asks Windows, as on a Windows machine.
    if (qEnvironmentVariable("TZ").contains(u'/')) _putenv("TZ=");
#endif
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A run under a zone far from UTC (tests/FarZones.cmake) must have that zone in force.
    const QByteArray farZone = qgetenv("VAKTO_TEST_FAR_ZONE");
    if (!farZone.isEmpty() && QDateTime::currentDateTime().offsetFromUtc() == 0) {
        std::fprintf(stderr, "The zone %s is not in force: local time is UTC (TZ=%s).\n", farZone.constData(),
                     qgetenv("TZ").constData());
        return 1;
    }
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
