// The page-server keys are read strictly: what the operator wrote is either understood as it
// stands or refused, and a refused value blocks the connection instead of becoming the default.
#include "Fakes.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include "common/StationState.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "settings/ServerSettings.h"
#include "settings/Settings.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace vakto;

namespace {

TEST(ServerSettingsValues, SwitchesPortsHostsAndFingerprints) {
    struct Switch {
        const char* text;
        std::optional<bool> value;
    } switches[] = {
        {"1", true},      {"0", false},     {"yes", true},     {"no", false},   {"true", true},
        {"false", false}, {"on", true},     {"off", false},    {"TRUE", true},  {"Off", false},
        {" yes ", true},  {"Y", std::nullopt}, {"1 ; comment", std::nullopt}, {"1 # TLS on", std::nullopt},
        {"2", std::nullopt}, {"-1", std::nullopt}, {"enabled", std::nullopt}, {"", std::nullopt},
    };
    for (const Switch& s : switches) EXPECT_EQ(ParseSwitch(QString::fromLatin1(s.text)), s.value) << s.text;

    struct Port {
        const char* text;
        std::optional<int> value;
    } ports[] = {
        {"21", 21},           {"2121", 2121},        {" 990 ", 990},       {"65535", 65535},
        {"1", 1},             {"0", std::nullopt},   {"65536", std::nullopt}, {"abc", std::nullopt},
        {"2121x", std::nullopt}, {"99999999999", std::nullopt}, {"-21", std::nullopt},
        {"0x15", std::nullopt}, {"$15", std::nullopt}, {"", std::nullopt},
    };
    for (const Port& p : ports) EXPECT_EQ(ParsePort(QString::fromLatin1(p.text)), p.value) << p.text;

    for (const QString& host : {QStringLiteral("ftp.example.org"), QStringLiteral("127.0.0.1"),
                                QStringLiteral("::1"), QStringLiteral("b\u00fccher.example")})
        EXPECT_TRUE(IsUsableHost(host)) << host.toStdString();
    for (const QString& host : {QString(), QStringLiteral("ftp.example.org evil"),
                                QString::fromLatin1("127.0.0.1\0evil.example", 22), QStringLiteral("a\tb"),
                                QStringLiteral("a\u0085b")})
        EXPECT_FALSE(IsUsableHost(host)) << host.toStdString();

    const QString hex = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                                       "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
    EXPECT_EQ(ParseSha256Fingerprint(hex).size(), 32);
    EXPECT_EQ(ParseSha256Fingerprint(QString(hex).remove(u':').toLower()).size(), 32);
    EXPECT_TRUE(ParseSha256Fingerprint(hex.left(hex.size() - 3)).isEmpty());
    EXPECT_TRUE(ParseSha256Fingerprint(QString(hex).replace(0, 1, u'G')).isEmpty());
}

class ServerSettingsLoad : public InTempDir {
protected:
    StationState Load(const QByteArray& lines) {
        WriteBytes(path("vakto.ini"), "[Vakto]\r\n" + lines);
        StationState state;
        FakeWindow window;
        LoadSettings(path("vakto.ini"), state, window);
        return state;
    }
};

TEST_F(ServerSettingsLoad, AValueThatCannotBeUsedBlocksTheConnectionAndNamesKeyAndValue) {
    struct Case {
        QByteArray lines;
        QString blocked;  // empty: nothing blocked
    } cases[] = {
        {"TLS=yes\r\nPassive=on\r\nPort=2121\r\nHost=ftp.example.org\r\n", {}},
        {"TLS=\r\nPort=\r\nHost=\r\n", {}},  // empty values are the defaults
        {"TLS=1 ; comment\r\n", "TLS=\"1 ; comment\" is not one of 0, 1, true, false, yes, no, on, off"},
        {"TLS=Y\r\n", "TLS=\"Y\" is not one of 0, 1, true, false, yes, no, on, off"},
        {"Passive=maybe\r\n", "Passive=\"maybe\" is not one of 0, 1, true, false, yes, no, on, off"},
        {"Port=abc\r\n", "Port=\"abc\" is not a port number from 1 to 65535"},
        {"Port=2121x\r\n", "Port=\"2121x\" is not a port number from 1 to 65535"},
        {"Port=99999999999\r\n", "Port=\"99999999999\" is not a port number from 1 to 65535"},
        {QByteArray("Host=127.0.0.1\0evil\r\n", 21), "Host=\"127.0.0.1\\x00evil\" holds a blank or a control character"},
        {"Host=ftp.example.org x\r\n", "Host=\"ftp.example.org x\" holds a blank or a control character"},
        {"TLS=1\r\nTLSFingerprint=AB:CD\r\n",
         "TLSFingerprint=\"AB:CD\" is not a SHA-256 fingerprint (64 hex digits, colons allowed)"},
    };
    for (const Case& c : cases) {
        const StationState state = Load(c.lines);
        if (c.blocked.isEmpty()) {
            EXPECT_TRUE(state.ConnectionBlocked.isEmpty()) << c.lines.toStdString() << " "
                                                           << state.ConnectionBlocked.join("; ").toStdString();
        } else {
            EXPECT_EQ(state.ConnectionBlocked, QStringList{c.blocked}) << c.lines.toStdString();
        }
        // A value that was refused is never taken as off.
        if (c.lines.startsWith("TLS=1 ;")) {
            EXPECT_FALSE(state.ConnectionBlocked.isEmpty());
        }
    }
    const StationState on = Load("TLS=yes\r\nPassive=TRUE\r\nPort=990\r\n");
    EXPECT_TRUE(on.TLS);
    EXPECT_TRUE(on.Passive);
    EXPECT_EQ(on.Port, 990);
}

// TLSData=0 is the one way to clear data connections; anything else, an unreadable value
// included, keeps them protected and blocks nothing.
TEST_F(ServerSettingsLoad, TlsDataTurnsProtectionOffOnlyWhenItPlainlySaysSo) {
    struct Case {
        QByteArray lines;
        bool dataProtected;
    } cases[] = {
        {"TLS=1\r\n", true},
        {"TLS=1\r\nTLSData=\r\n", true},
        {"TLS=1\r\nTLSData=1\r\n", true},
        {"TLS=1\r\nTLSData=0\r\n", false},
        {"TLS=1\r\nTLSData= off \r\n", false},
        {"TLS=1\r\nTLSData=no\r\n", false},
        {"TLS=1\r\nTLSData=0 ; metered link\r\n", true},
        {"TLS=1\r\nTLSData=clear\r\n", true},
        {"TLS=1\r\nTLSData=-1\r\n", true},
        {QByteArray("TLS=1\r\nTLSData=0\0x\r\n", 21), true},
    };
    for (const Case& c : cases) {
        const StationState state = Load(c.lines);
        EXPECT_EQ(state.TLSData, c.dataProtected) << c.lines.toStdString();
        EXPECT_TRUE(state.ConnectionBlocked.isEmpty()) << c.lines.toStdString();
        EXPECT_TRUE(state.TLS);
    }
    for (const char* text : {"", "1", "yes", "garbage", "0 0", "00"})
        EXPECT_TRUE(DataProtected(QString::fromLatin1(text))) << text;
    for (const char* text : {"0", "false", "NO", "Off"}) EXPECT_FALSE(DataProtected(QString::fromLatin1(text))) << text;
}

TEST_F(ServerSettingsLoad, ASettingsFileThatCannotBeReadIsNeverWrittenOver) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    // A FIFO reads like a file that cannot be read even for the super-user; a plain file without
    // read permission does the same for anyone else.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("vakto.ini")).constData(), 0600), 0);
    StationState state;
    FakeWindow window;
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(state.SettingsUnreadable, "Is a named pipe (FIFO), not a regular file");
    ASSERT_EQ(state.ConnectionBlocked.size(), 1);
    EXPECT_TRUE(state.ConnectionBlocked[0].contains(path("vakto.ini")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path("vakto.ini")).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is left as it is";

    // A plain file without read permission, read by a user who is not the super-user (the
    // super-user reads it anyway): unreadable, and a save refuses to write over it.
    ::unlink(QFile::encodeName(path("vakto.ini")).constData());
    const QByteArray lines = "[Vakto]\r\nHost=ftp.example.org\r\nTLS=1\r\n";
    WriteBytes(path("vakto.ini"), lines);
    ASSERT_EQ(::chmod(QFile::encodeName(path("vakto.ini")).constData(), 0), 0);
    unprivileged::HandOver({dirPath(), path("vakto.ini")});
    unprivileged::Run([&] {
        StationState other;
        LoadSettings(path("vakto.ini"), other, window);
        EXPECT_EQ(other.SettingsUnreadable, SystemReason(EACCES));
        EXPECT_EQ(other.ConnectionBlocked.size(), 1);
        other.MsgCount = 5;
        try {
            SaveSettings(path("vakto.ini"), other, window);
            ADD_FAILURE() << "the save must refuse to write over the file";
        } catch (const VaktoError& e) {
            EXPECT_TRUE(e.message().startsWith("Unable to write to " + path("vakto.ini"))) << e.message().toStdString();
        }
    });
    EXPECT_EQ(ReadBytes(path("vakto.ini")), lines);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(path("vakto.ini")).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0u);
#endif
}

}  // namespace

// Setup, "Page server": what the dialog takes and how it writes it.
TEST(ServerSettingsValues, TheDialogsValuesAreCheckedAsTheFileIsRead) {
    struct Case {
        const char* what;
        ServerValues values;
        int problems;
    };
    ServerValues good;
    good.host = " ftp.example.org ";
    good.port = "2121";
    good.fingerprint = QString(64, QLatin1Char('a'));
    ServerValues empty;  // every default
    ServerValues blankHost = good;
    blankHost.host = "ftp example.org";
    ServerValues badPort = good;
    badPort.port = "0";
    ServerValues badFingerprint = good;
    badFingerprint.fingerprint = "AB:CD";
    ServerValues allBad = badPort;
    allBad.host = "a\tb";
    allBad.fingerprint = "zz";
    const Case cases[] = {
        {"good", good, 0},       {"empty", empty, 0},          {"a blank in the host", blankHost, 1},
        {"port 0", badPort, 1},  {"a short fingerprint", badFingerprint, 1}, {"all three", allBad, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ServerValuesProblems(c.values).size(), c.problems);
    }
}

TEST_F(ServerSettingsLoad, TheDialogsValuesAreWrittenAtOnceAndReadBackAsTheyWereSet) {
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nPort=21\r\nLocator=JO60\r\n; note\r\n");
    ServerValues values;
    values.host = "ftp.example.org";
    values.port = "990";
    values.tls = true;
    values.passive = true;
    values.tlsData = false;
    values.fingerprint = QString(64, QLatin1Char('B'));
    WriteServerSettings(path("vakto.ini"), values);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), QByteArray("[Vakto]\r\nPort=990\r\nLocator=JO60\r\n; note\r\nHost=ftp.example.org\r\n"
                                            "Passive=1\r\nTLS=1\r\nTLSData=0\r\nTLSFingerprint=" +
                                            QByteArray(64, 'B') + "\r\n"));
    StationState state;
    FakeWindow window;
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_TRUE(state.ConnectionBlocked.isEmpty());
    EXPECT_EQ(state.Host, "ftp.example.org");
    EXPECT_EQ(state.Port, 990);
    EXPECT_TRUE(state.TLS);
    EXPECT_TRUE(state.Passive);
    EXPECT_FALSE(state.TLSData);
    EXPECT_EQ(state.TLSFingerprint, QString(64, QLatin1Char('B')));
    EXPECT_EQ(state.Locator, "JO60");
}
