#include "settings/SettingsLocation.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace vakto;

namespace {

class SettingsLocation : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        ASSERT_TRUE(QDir().mkpath(path("opt/vakto")));
        program = path("opt/vakto/vakto");
        config = path("home/.config/vakto");
        previous_ = QDir::currentPath();
    }
    // Entering the data folder changes the process's current directory, which is what those
    // tests look at; it comes back afterwards.
    void TearDown() override { QDir::setCurrent(previous_); }
    QString program;
    QString previous_;
    QString config;
};

TEST_F(SettingsLocation, AWritableProgramFolderKeepsTheFileBesideTheProgram) {
    QStringList asked;
    const QString chosen = ChooseSettingsPath(program, config, [&](const QString& folder) {
        asked << folder;
        return true;
    });
    EXPECT_EQ(chosen, path("opt/vakto/vakto.ini"));
    EXPECT_EQ(asked, QStringList{path("opt/vakto")});
    EXPECT_FALSE(QFileInfo::exists(config)) << "the configuration folder is not made";
}

TEST_F(SettingsLocation, AReadOnlyProgramFolderUsesTheConfigurationFolder) {
    const QString chosen = ChooseSettingsPath(program, config, [](const QString&) { return false; });
    EXPECT_EQ(chosen, path("home/.config/vakto/vakto.ini"));
    EXPECT_TRUE(QFileInfo(config).isDir()) << "the configuration folder is made when missing";
}

TEST_F(SettingsLocation, APreparedWritableFileInAReadOnlyProgramFolderStaysInUse) {
    WriteBytes(path("opt/vakto/vakto.ini"), "[Vakto]\r\nHost=ftp.example.org\r\n");
    const QString chosen = ChooseSettingsPath(program, config, [](const QString&) { return false; });
    EXPECT_EQ(chosen, path("opt/vakto/vakto.ini"));
}

TEST_F(SettingsLocation, TheRealWritabilityCheck) {
    EXPECT_TRUE(FolderWritable(dirPath()));
    EXPECT_FALSE(FolderWritable(path("missing")));
    EXPECT_EQ(ChooseSettingsPath(program, config), path("opt/vakto/vakto.ini"));
}

// The program folder on a read-only mount, which refuses the super-user too (the tests run as
// root). The mount is made in a private mount namespace that ends with the child process.
TEST_F(SettingsLocation, AReadOnlyMountUsesTheConfigurationFolder) {
    const QByteArray inner = qgetenv("VAKTO_TEST_READ_ONLY_FOLDER");
    if (!inner.isEmpty()) {
        const QString folder = QString::fromLocal8Bit(inner);
        EXPECT_FALSE(FolderWritable(folder));
        EXPECT_EQ(ChooseSettingsPath(folder + "/vakto", path("config")), path("config/vakto.ini"));
        return;
    }
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "unshare (util-linux) is missing: the read-only mount is not tried";

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VAKTO_TEST_READ_ONLY_FOLDER", path("opt/vakto"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("unshare",
                {"--mount", "--propagation", "private", "sh", "-c",
                 "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77\n"
                 "exec \"$2\" --gtest_filter=SettingsLocation.AReadOnlyMountUsesTheConfigurationFolder",
                 "sh", path("opt/vakto"), QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(child.waitForFinished(20000)) << "the child did not finish";
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 77)
        GTEST_SKIP() << "no read-only bind mount can be made here (needs root and the right to "
                        "mount); the writability seam covers this case: "
                     << output.toStdString();
    if (child.exitCode() != 0 && output.contains("unshare failed"))
        GTEST_SKIP() << "no private mount namespace can be made here: " << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_TRUE(FolderWritable(path("opt/vakto"))) << "the mount ended with the child";
}

TEST_F(SettingsLocation, TheDataFolderIsMadeWhenMissingAndBecomesTheCurrentFolder) {
    const QString data = path("home/.local/share/vakto");
    QString problem;
    ASSERT_TRUE(EnterDataFolder(data, &problem)) << problem.toStdString();
    EXPECT_EQ(QDir::currentPath(), QDir(data).canonicalPath());
    // An existing one is simply entered.
    ASSERT_TRUE(QDir::setCurrent(dirPath()));
    ASSERT_TRUE(EnterDataFolder(data, &problem));
    EXPECT_EQ(QDir::currentPath(), QDir(data).canonicalPath());
}

TEST_F(SettingsLocation, ADataFolderThatCannotBeMadeIsReported) {
    WriteBytes(path("file"), "x");
    ASSERT_TRUE(QDir::setCurrent(dirPath()));
    QString problem;
    EXPECT_FALSE(EnterDataFolder(path("file/vakto"), &problem));
    EXPECT_TRUE(problem.contains(path("file/vakto"))) << problem.toStdString();
    EXPECT_EQ(QDir::currentPath(), QDir(dirPath()).canonicalPath()) << "the folder stays";
    EXPECT_FALSE(EnterDataFolder(QString(), &problem));
    EXPECT_FALSE(problem.isEmpty());
}

}  // namespace

// The installed copy: its settings are the user's, whatever the program folder allows; a file an
// earlier start left beside the program is taken over once, and never read again after that.
TEST_F(SettingsLocation, AnInstalledCopyKeepsItsSettingsInTheUsersFolder) {
    const QString own = path("home/.config/vakto/vakto.ini");
    EXPECT_EQ(InstalledSettingsPath(program, config), own) << "a writable program folder is not used";
    EXPECT_TRUE(QFileInfo(config).isDir());
    EXPECT_FALSE(QFileInfo::exists(own)) << "nothing is written when there is nothing to take over";

    const QByteArray left = "[Vakto]\r\nHost=ftp.example.org\r\nMsgCount=42\r\n";
    WriteBytes(path("opt/vakto/vakto.ini"), left);
    EXPECT_EQ(InstalledSettingsPath(program, config), own);
    EXPECT_EQ(ReadBytes(own), left) << "the settings left beside the program are taken over";

    WriteBytes(path("opt/vakto/vakto.ini"), "[Vakto]\r\nMsgCount=1\r\n");
    WriteBytes(own, "[Vakto]\r\nMsgCount=7\r\n");
    EXPECT_EQ(InstalledSettingsPath(program, config), own);
    EXPECT_EQ(ReadBytes(own), QByteArray("[Vakto]\r\nMsgCount=7\r\n")) << "the user's own file wins";
}

TEST_F(SettingsLocation, AnInstalledCopyThatCannotTakeOverItsSettingsKeepsUsingThem) {
    WriteBytes(path("opt/vakto/vakto.ini"), "[Vakto]\r\nMsgCount=42\r\n");
    ASSERT_TRUE(QDir().mkpath(path("home")));
    WriteBytes(path("home/.config"), "a file where the folder should be");
    EXPECT_EQ(InstalledSettingsPath(program, config), path("opt/vakto/vakto.ini"));
}
