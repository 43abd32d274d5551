// The Windows program file: its version resource, read back at run time, its icon and its
// manifest.
#include "BuildConfig.h"
#include "common/UtcStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace {

std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

QString ProjectVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(vakto::build::VersionMajor)
        .arg(vakto::build::VersionMinor)
        .arg(vakto::build::VersionPatch)
        .arg(vakto::build::VersionTweak);
}

// The version information of a file, as Explorer's properties read it.
struct VersionInfo {
    explicit VersionInfo(const QString& file) {
        DWORD ignored = 0;
        const DWORD size = ::GetFileVersionInfoSizeW(Wide(file).c_str(), &ignored);
        if (size == 0) return;
        bytes.resize(size);
        if (!::GetFileVersionInfoW(Wide(file).c_str(), 0, size, bytes.data())) bytes.clear();
    }
    const VS_FIXEDFILEINFO* Fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (bytes.empty() || !::VerQueryValueW(bytes.data(), L"\\", &value, &length)) return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }
    QString Text(const wchar_t* name) const {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (bytes.empty() || !::VerQueryValueW(bytes.data(), key.c_str(), &value, &length) || length == 0)
            return {};
        return QString::fromWCharArray(static_cast<const wchar_t*>(value)).trimmed();
    }
    std::vector<char> bytes;
};

QString Parts(DWORD ms, DWORD ls) {
    return QStringLiteral("%1.%2.%3.%4").arg(HIWORD(ms)).arg(LOWORD(ms)).arg(HIWORD(ls)).arg(LOWORD(ls));
}

}  // namespace

TEST(ProgramFile, VaktoExeCarriesTheProjectsVersionItsNamesItsIconAndItsManifest) {
    const QString program = QStringLiteral(VAKTO_PROGRAM);
    const VersionInfo info(program);
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr) << "no version resource in " << program.toStdString();
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(Parts(fixed->dwFileVersionMS, fixed->dwFileVersionLS), ProjectVersion());
    EXPECT_EQ(Parts(fixed->dwProductVersionMS, fixed->dwProductVersionLS), ProjectVersion());
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(info.Text(L"ProductName"), QStringLiteral("Vakto"));
    EXPECT_EQ(info.Text(L"FileVersion"), ProjectVersion());
    EXPECT_EQ(info.Text(L"ProductVersion"), ProjectVersion());
    EXPECT_EQ(info.Text(L"OriginalFilename"), QStringLiteral("vakto.exe"));
    EXPECT_FALSE(info.Text(L"FileDescription").isEmpty());
    EXPECT_FALSE(info.Text(L"CompanyName").isEmpty());

    // The icon Explorer, the taskbar and the installed programs show: the first icon group, with
    // the small and the large sizes.
    const HMODULE file = ::LoadLibraryExW(Wide(program).c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(file, nullptr);
    for (int size : {16, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const HANDLE icon = ::LoadImageW(file, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO parts{};
        ASSERT_TRUE(::GetIconInfo(static_cast<HICON>(icon), &parts));
        BITMAP bitmap{};
        ::GetObjectW(parts.hbmColor != nullptr ? parts.hbmColor : parts.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        if (parts.hbmColor != nullptr) ::DeleteObject(parts.hbmColor);
        if (parts.hbmMask != nullptr) ::DeleteObject(parts.hbmMask);
        ::DestroyIcon(static_cast<HICON>(icon));
    }

    // The manifest: the user's own rights, never a request to elevate.
    const HRSRC manifest = ::FindResourceW(file, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(manifest, nullptr);
    const QByteArray text(static_cast<const char*>(::LockResource(::LoadResource(file, manifest))),
                          static_cast<qsizetype>(::SizeofResource(file, manifest)));
    EXPECT_TRUE(text.contains("level=\"asInvoker\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}")) << "Windows 10 not named";
    ::FreeLibrary(file);
}

// The version text is read from the running file's fixed file version, each 16-bit half in
// plain decimal, not from the build or from the file's version string; a file without a
// version resource (this test program) says the version it was built as.
TEST(ProgramFile, TheVersionTextIsTheRunningFilesFixedFileVersion) {
    QProcess probe;
    probe.start(QStringLiteral(VAKTO_VERSION_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QStringLiteral("7.65535.0.12"));

    ASSERT_EQ(VersionInfo(QCoreApplication::applicationFilePath()).Fixed(), nullptr);
    EXPECT_EQ(vakto::VersionText(), ProjectVersion());
}
