#pragma once

// The errors the system gives where the tests make one happen, on each system, whether the tests
// run under Wine, whose sockets do not keep every rule of Windows', and the tests that measure
// drawn text exactly.
#include <QLibrary>

#ifdef Q_OS_WIN
// ERROR_PATH_NOT_FOUND: a file's folder is a file.
inline constexpr int NotAFolderError = 3;
// ERROR_PATH_NOT_FOUND: a file's folder is missing.
inline constexpr int NoSuchFolderError = 3;
// ERROR_ACCESS_DENIED: a folder opened or replaced as a file.
inline constexpr int IsAFolderError = 5;
#else
#include <cerrno>
inline constexpr int NotAFolderError = ENOTDIR;
inline constexpr int NoSuchFolderError = ENOENT;
inline constexpr int IsAFolderError = EISDIR;
#endif

inline bool UnderWine() {
#ifdef Q_OS_WIN
    return QLibrary(QStringLiteral("ntdll")).resolve("wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Tests that measure text to the pixel are made against fontconfig's DejaVu fonts with its
// hinting; the offscreen platform on Windows draws them through FreeType alone, with other
// metrics.
#ifdef Q_OS_WIN
#define SKIP_TEXT_MEASURES_ON_WINDOWS() \
    GTEST_SKIP() << "measures text to the pixel, against fontconfig's metrics of the DejaVu fonts"
#else
#define SKIP_TEXT_MEASURES_ON_WINDOWS() (void)0
#endif

