// The system keyring against a real Secret Service: GNOME's keyring daemon on a private D-Bus
// session (dbus-run-session), in a child process of this test program with a temporary home.
#include "settings/PasswordStore.h"

#include "TempDir.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vakto;

namespace {

const QString Password = QStringLiteral("s3cr;et pw\u00e9");
const QString Account = QStringLiteral("vakto");
const QString Host = QStringLiteral("ftp.example.org");

bool InChild(const char* which) { return qgetenv("VAKTO_TEST_KEYRING_CHILD") == which; }

// Every file below the folder that holds the password's bytes.
QStringList FilesHolding(const QString& folder, const QString& secret) {
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        if (bytes.contains(secret.toUtf8()) || bytes.contains(secret.toLatin1())) found << file;
    }
    return found;
}

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

ChildRun RunChild(const QString& program, const QStringList& args, const QString& which,
                  const QString& home, const std::function<void(QProcessEnvironment&)>& adjust = {}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VAKTO_TEST_KEYRING_CHILD", which);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.remove("XDG_CURRENT_DESKTOP");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (adjust) adjust(env);
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, args);
    ChildRun run;
    run.finished = child.waitForFinished(30000);
    if (!run.finished) child.kill(), child.waitForFinished(2000);
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.output = QString::fromLocal8Bit(child.readAll());
    return run;
}

QString Filter(const char* test) {
    return QStringLiteral("--gtest_filter=SystemKeyring.") + QLatin1String(test);
}

// Runs inside the private session: keep, find, forget.
TEST(SystemKeyring, KeepsFindsAndForgetsThePasswordUnderAccountAndHost) {
    if (InChild("session")) {
        const auto keyring = MakeSystemKeyring(10000);
        KeptPassword kept = keyring->Read(Account, Host);
        ASSERT_EQ(kept.status, KeptPassword::Status::NotFound) << kept.problem.toStdString();

        QString problem;
        ASSERT_TRUE(keyring->Write(Account, Host, Password, &problem)) << problem.toStdString();
        kept = keyring->Read(Account, Host);
        ASSERT_EQ(kept.status, KeptPassword::Status::Found) << kept.problem.toStdString();
        EXPECT_EQ(kept.password, Password);
        EXPECT_EQ(keyring->Read(Account, "ftp.other.example").status, KeptPassword::Status::NotFound);
        EXPECT_EQ(keyring->Read("other", Host).status, KeptPassword::Status::NotFound);

        // The Secret Service holds it: another client finds it under the entry's name.
        QProcess lookup;
        lookup.start("secret-tool", {"lookup", "user", KeyringEntry(Account, Host), "server",
                                     KeyringService});
        ASSERT_TRUE(lookup.waitForFinished(10000));
        EXPECT_EQ(QString::fromUtf8(lookup.readAllStandardOutput()), Password);

        // Nowhere in a file in the clear: not in the home folder, not in the current one.
        EXPECT_EQ(FilesHolding(qEnvironmentVariable("HOME"), Password), QStringList());
        EXPECT_EQ(FilesHolding(QDir::currentPath(), Password), QStringList());

        ASSERT_TRUE(keyring->Remove(Account, Host, &problem)) << problem.toStdString();
        EXPECT_EQ(keyring->Read(Account, Host).status, KeptPassword::Status::NotFound);
        EXPECT_TRUE(keyring->Remove(Account, Host, &problem)) << "forgetting twice is no failure";
        return;
    }
    if (!qEnvironmentVariableIsEmpty("VAKTO_TEST_KEYRING_CHILD")) GTEST_SKIP();
    for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon", "secret-tool"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (packages dbus, gnome-keyring, libsecret-tools): "
                         << "the real Secret Service is not tried";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The daemon makes and unlocks a login keyring with this password, so no prompt appears.
    const ChildRun run = RunChild(
        "dbus-run-session",
        {"--", "sh", "-c",
         "printf %s keyring-password | gnome-keyring-daemon --unlock --components=secrets "
         ">/dev/null || exit 77\n"
         "exec \"$0\" \"$1\"",
         QCoreApplication::applicationFilePath(), Filter("KeepsFindsAndForgetsThePasswordUnderAccountAndHost")},
        "session", home.path());
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    if (run.exitCode == 77)
        GTEST_SKIP() << "the GNOME keyring daemon could not start here: " << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(Password)) << "the password is never printed";
    EXPECT_EQ(FilesHolding(home.path(), Password), QStringList());
}

// No session bus at all: the keyring is unavailable, says why, and nothing is kept anywhere.
TEST(SystemKeyring, WithoutAKeyringServiceItIsUnavailableAndNothingIsWritten) {
    if (InChild("none")) {
        const auto keyring = MakeSystemKeyring(10000);
        const KeptPassword kept = keyring->Read(Account, Host);
        EXPECT_EQ(kept.status, KeptPassword::Status::Unavailable);
        EXPECT_FALSE(kept.problem.isEmpty());
        QString problem;
        EXPECT_FALSE(keyring->Write(Account, Host, Password, &problem));
        EXPECT_FALSE(problem.isEmpty());
        EXPECT_FALSE(problem.contains(Password));
        EXPECT_EQ(keyring->Read(Account, Host).status, KeptPassword::Status::Unavailable);
        return;
    }
    if (!qEnvironmentVariableIsEmpty("VAKTO_TEST_KEYRING_CHILD")) GTEST_SKIP();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ChildRun run = RunChild(
        QCoreApplication::applicationFilePath(),
        {Filter("WithoutAKeyringServiceItIsUnavailableAndNothingIsWritten")}, "none", home.path(),
        [&](QProcessEnvironment& env) {
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
        });
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("[  PASSED  ] 1 test")) << run.output.toStdString();
    EXPECT_EQ(FilesHolding(home.path(), Password), QStringList()) << "no plain-text fallback";
}

}  // namespace
