#include "TestClock.h"
#include "settings/Settings.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "records/Journal.h"
#include "records/RecordLine.h"
#include "common/VaktoError.h"

#include "Fakes.h"
#include "FirstStartSettings.h"
#include "SystemErrors.h"
#include "TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <unistd.h>

using namespace vakto;

namespace {

const QString Today = QStringLiteral("2024-03-09");

class SettingsTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
    }
    void TearDown() override {
        InTempDir::TearDown();
    }
    ProgramTestClock clock{QDateTime(QDate(2024, 3, 9), QTime(23, 59), Qt::UTC)};
    StationState state;
    FakeWindow window;
};

}  // namespace

TEST(SettingsPath, ReplacesOnlyTheFileNamesExtension) {
    const std::pair<QString, QString> cases[] = {
        {"/x/vakto", "/x/vakto.ini"},
        {"/x/vakto.exe", "/x/vakto.ini"},
        {"/x/vakto.tar.gz", "/x/vakto.tar.ini"},
        {"/opt/v1.2/vakto", "/opt/v1.2/vakto.ini"},
        {"/opt/v1.2/vakto.bin", "/opt/v1.2/vakto.ini"},
        {"C:\\Pro.gram\\vakto", "C:\\Pro.gram\\vakto.ini"},
        {"/x/.vakto", "/x/.vakto.ini"},
        {"vakto", "vakto.ini"},
    };
    for (const auto& [program, ini] : cases) EXPECT_EQ(SettingsPathForProgram(program), ini) << program.toStdString();
}

TEST_F(SettingsTest, FirstStartCreatesTheFileThenReadsIt) {
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), FirstStartSettingsFile());
    EXPECT_EQ(state.StartDate, Today);
    EXPECT_EQ(state.EndDate, Today);
    EXPECT_EQ(state.FontSize, 8);
    EXPECT_EQ(state.Host, "");
    EXPECT_EQ(state.Port, 21);
    EXPECT_EQ(state.AutoConnect, AutoConnect::Off);
    EXPECT_EQ(state.LogStyle, LogStyle::FreeInput);
    EXPECT_FALSE(state.CNCCheck);
    EXPECT_EQ(window.calls, (QStringList{"left 30", "top 40", "height 500", "mode 0", "band 2"}));
}

TEST_F(SettingsTest, EveryKeysDefaultAndAdjustment) {
    using Get = std::function<QString(const StationState&, const FakeWindow&)>;
    const auto n = [](int v) { return QString::number(v); };
    const Get host = [](auto& s, auto&) { return s.Host; };
    const Get port = [&](auto& s, auto&) { return n(s.Port); };
    const Get passive = [](auto& s, auto&) { return QString(s.Passive ? "true" : "false"); };
    const Get tls = [](auto& s, auto&) { return QString(s.TLS ? "true" : "false"); };
    const Get start = [](auto& s, auto&) { return s.StartDate; };
    const Get end = [](auto& s, auto&) { return s.EndDate; };
    const Get count = [&](auto& s, auto&) { return n(s.MsgCount); };
    const Get font = [&](auto& s, auto&) { return n(s.FontSize); };
    const Get cnc = [](auto& s, auto&) { return QString(s.CNCCheck ? "true" : "false"); };
    const Get band = [&](auto&, auto& w) { return n(w.band); };
    struct Case {
        const char* line;  // nullptr: the key is missing
        const char* key;
        Get get;
        QString expected;
    };
    const Case cases[] = {
        {nullptr, "Host", host, ""},
        {"Host= ftp.example.org ", "Host", host, "ftp.example.org"},
        {nullptr, "Port", port, "21"},
        {"Port=2121", "Port", port, "2121"},
        {"Port=ftp", "Port", port, "21"},
        {nullptr, "Passive", passive, "false"},
        {"Passive=1", "Passive", passive, "true"},
        {"Passive=yes", "Passive", passive, "true"},
        {"Passive=maybe", "Passive", passive, "false"},
        {nullptr, "TLS", tls, "false"},
        {"TLS=1", "TLS", tls, "true"},
        {"TLS=0", "TLS", tls, "false"},
        {nullptr, "TLSFingerprint", [](auto& s, auto&) { return s.TLSFingerprint; }, ""},
        {"TLSFingerprint= AB:cd:01 ", "TLSFingerprint", [](auto& s, auto&) { return s.TLSFingerprint; }, "AB:cd:01"},
        {nullptr, "LeftExt", [](auto& s, auto&) { return s.LeftExt; }, ""},
        {"LeftExt=OK", "LeftExt", [](auto& s, auto&) { return s.LeftExt; }, "OK"},
        {"RightExt=P", "RightExt", [](auto& s, auto&) { return s.RightExt; }, "P"},
        {"Locator=kp20le47xx", "Locator", [](auto& s, auto&) { return s.Locator; }, "kp20le47xx"},
        {nullptr, "StartDate", start, Today},
        {"StartDate=", "StartDate", start, Today},
        {"StartDate=2011-05-01", "StartDate", start, "2011-05-01"},
        {nullptr, "EndDate", end, Today},
        {"EndDate=2011-05-07", "EndDate", end, "2011-05-07"},
        {nullptr, "MsgCount", count, "0"},
        {"MsgCount=999", "MsgCount", count, "999"},
        {"MsgCount=1000", "MsgCount", count, "0"},
        {"MsgCount=-5", "MsgCount", count, "-5"},
        {"MsgCount=0x10", "MsgCount", count, "16"},
        {"MsgCount=0x7FFFFFFF", "MsgCount", count, "0"},
        {"MsgCount=many", "MsgCount", count, "0"},
        {nullptr, "AutoConnect", [&](auto& s, auto&) { return n(static_cast<int>(s.AutoConnect)); }, "0"},
        {"AutoConnect=1", "AutoConnect", [&](auto& s, auto&) { return n(static_cast<int>(s.AutoConnect)); }, "1"},
        {nullptr, "FontSize", font, "8"},
        {"FontSize=9", "FontSize", font, "9"},
        {"FontSize=12", "FontSize", font, "12"},
        {"FontSize=13", "FontSize", font, "8"},
        {"FontSize=7", "FontSize", font, "8"},
        {"FontSize=0", "FontSize", font, "8"},
        {"FontSize=-10", "FontSize", font, "8"},
        {"FontSize=big", "FontSize", font, "8"},
        {"LogStyle=1", "LogStyle", [&](auto& s, auto&) { return n(static_cast<int>(s.LogStyle)); }, "1"},
        {nullptr, "CNCCheck", cnc, "false"},
        {"CNCCheck=1", "CNCCheck", cnc, "true"},
        {"CNCCheck=2", "CNCCheck", cnc, "true"},
        {"CNCCheck=-1", "CNCCheck", cnc, "true"},
        {"CNCCheck=yes", "CNCCheck", cnc, "false"},
        {nullptr, "Left", [&](auto&, auto& w) { return n(w.left); }, "100"},
        {"Left=-1200", "Left", [&](auto&, auto& w) { return n(w.left); }, "-1200"},
        {nullptr, "Top", [&](auto&, auto& w) { return n(w.top); }, "100"},
        {nullptr, "Height", [&](auto&, auto& w) { return n(w.height); }, "100"},
        {"Height=640", "Height", [&](auto&, auto& w) { return n(w.height); }, "640"},
        {nullptr, "Mode", [&](auto&, auto& w) { return n(w.mode); }, "0"},
        {"Mode=4", "Mode", [&](auto&, auto& w) { return n(w.mode); }, "4"},
        {nullptr, "Band", band, "0"},
        {"Band=2", "Band", band, "2"},
        {"Band=20", "Band", band, "-1"},
        {"Band=-1", "Band", band, "-1"},
        {nullptr, "NetworkContacts", [](auto& s, auto&) { return QString(s.NetworkContacts ? "on" : "off"); }, "off"},
        {"NetworkContacts=1", "NetworkContacts", [](auto& s, auto&) { return QString(s.NetworkContacts ? "on" : "off"); }, "on"},
        {"NetworkContacts=yes", "NetworkContacts", [](auto& s, auto&) { return QString(s.NetworkContacts ? "on" : "off"); }, "off"},
        {nullptr, "ContactsPort", [&](auto& s, auto&) { return n(s.ContactsPort); }, "2237"},
        {"ContactsPort=2238", "ContactsPort", [&](auto& s, auto&) { return n(s.ContactsPort); }, "2238"},
        {"ContactsPort=wsjt", "ContactsPort", [&](auto& s, auto&) { return n(s.ContactsPort); }, "2237"},
        {nullptr, "ContactsGroup", [](auto& s, auto&) { return s.ContactsGroup; }, ""},
        {"ContactsGroup= 239.255.0.1 ", "ContactsGroup", [](auto& s, auto&) { return s.ContactsGroup; }, "239.255.0.1"},
        {nullptr, "ContactsListen", [](auto& s, auto&) { return s.ContactsListen; }, ""},
        {"ContactsListen= 0.0.0.0 ", "ContactsListen", [](auto& s, auto&) { return s.ContactsListen; }, "0.0.0.0"},
        // The contest loggers' port and Win-Test's: their defaults when absent or unreadable, 0 off.
        {nullptr, "LoggerPort", [&](auto& s, auto&) { return n(s.LoggerPort); }, "12060"},
        {"LoggerPort=12061", "LoggerPort", [&](auto& s, auto&) { return n(s.LoggerPort); }, "12061"},
        {"LoggerPort=0", "LoggerPort", [&](auto& s, auto&) { return n(s.LoggerPort); }, "0"},
        {"LoggerPort=n1mm", "LoggerPort", [&](auto& s, auto&) { return n(s.LoggerPort); }, "12060"},
        {"LoggerPort=", "LoggerPort", [&](auto& s, auto&) { return n(s.LoggerPort); }, "12060"},
        {nullptr, "WinTestPort", [&](auto& s, auto&) { return n(s.WinTestPort); }, "9871"},
        {"WinTestPort=9872", "WinTestPort", [&](auto& s, auto&) { return n(s.WinTestPort); }, "9872"},
        {"WinTestPort=0", "WinTestPort", [&](auto& s, auto&) { return n(s.WinTestPort); }, "0"},
        {"WinTestPort=9871x", "WinTestPort", [&](auto& s, auto&) { return n(s.WinTestPort); }, "9871"},
    };
    for (const Case& c : cases) {
        WriteBytes(path("vakto.ini"), QByteArray("[Vakto]\r\n") + (c.line ? QByteArray(c.line) + "\r\n" : QByteArray()));
        StationState s;
        FakeWindow w;
        LoadSettings(path("vakto.ini"), s, w);
        EXPECT_EQ(c.get(s, w), c.expected) << c.key << ": " << (c.line ? c.line : "(missing)");
    }
}

TEST_F(SettingsTest, SaveKeepsEveryOtherLine) {
    const QByteArray handMade =
        "; settings of the DX-pedition\r\n"
        "[vakto]\r\n"
        "host=ftp.example.org\r\n"
        "Port = 2121\r\n"
        "Passive=1\r\n"
        "TLS=1\r\n"
        "TLSFingerprint=01:02\r\n"
        "msgcount=17\r\n"
        "Extra=kept\r\n"
        "\r\n"
        "[Other]\r\n"
        "MsgCount=not ours\r\n";
    WriteBytes(path("vakto.ini"), handMade);
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), handMade);  // loading writes nothing
    EXPECT_EQ(state.Host, "ftp.example.org");
    EXPECT_EQ(state.Port, 2121);
    EXPECT_TRUE(state.Passive);
    EXPECT_TRUE(state.TLS);
    EXPECT_EQ(state.TLSFingerprint, "01:02");
    EXPECT_EQ(state.MsgCount, 17);

    state.MsgCount = 1234;  // no upper bound during a run
    state.Locator = "KP20LE";
    state.CNCCheck = true;
    window.height = 300;
    SaveSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), QByteArray("; settings of the DX-pedition\r\n"
                                                  "[vakto]\r\n"
                                                  "host=ftp.example.org\r\n"
                                                  "Port = 2121\r\n"
                                                  "Passive=1\r\n"
                                                  "TLS=1\r\n"
                                                  "TLSFingerprint=01:02\r\n"
                                                  "MsgCount=1234\r\n"
                                                  "Extra=kept\r\n"
                                                  "LeftExt=\r\n"
                                                  "RightExt=\r\n"
                                                  "Locator=KP20LE\r\n"
                                                  "StartDate=2024-03-09\r\n"
                                                  "EndDate=2024-03-09\r\n"
                                                  "AutoConnect=0\r\n"
                                                  "FontSize=8\r\n"
                                                  "LogStyle=0\r\n"
                                                  "Left=100\r\n"
                                                  "Top=100\r\n"
                                                  "Height=300\r\n"
                                                  "CNCCheck=1\r\n"
                                                  "Mode=0\r\n"
                                                  "Band=0\r\n"
                                                  "NetworkContacts=0\r\n"
                                                  "\r\n"
                                                  "[Other]\r\n"
                                                  "MsgCount=not ours\r\n"));
    StationState again;
    LoadSettings(path("vakto.ini"), again, window);
    EXPECT_EQ(again.MsgCount, 0);  // above 999 when read back
    EXPECT_TRUE(again.CNCCheck);
}

TEST_F(SettingsTest, BandOutsideTheListIsSavedAsNoSelection) {
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nBand=20\r\nMode=99\r\n");
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(window.band, -1);
    EXPECT_EQ(window.mode, -1);
    SaveSettings(path("vakto.ini"), state, window);
    const QByteArray saved = ReadBytes(path("vakto.ini"));
    EXPECT_TRUE(saved.contains("\r\nBand=-1\r\n")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("\r\nMode=-1\r\n")) << saved.toStdString();
    FakeWindow next;
    LoadSettings(path("vakto.ini"), state, next);
    EXPECT_EQ(next.band, -1);
}

TEST_F(SettingsTest, FailedFirstWritePassesOutBeforeAnyKeyIsRead) {
    WriteBytes(path("plain"), "x");
    const QString file = path("plain/vakto.ini");
    StationState s;
    FakeWindow w;
    try {
        LoadSettings(file, s, w);
        ADD_FAILURE() << "loading " << file.toStdString() << " must fail";
    } catch (const VaktoError& e) {
        // The system's reason follows: no folder there.
        EXPECT_EQ(e.message(), "Unable to write to " + file + ". " + SystemReason(NotAFolderError)) << e.message().toStdString();
    }
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_EQ(s.StartDate, "");
    // Nothing can be there: the defaults are the file's, and the page server may be reached.
    EXPECT_TRUE(s.ConnectionBlocked.isEmpty());
    EXPECT_THROW(SaveSettings(file, s, w), VaktoError);
}

TEST_F(SettingsTest, AFirstWriteThroughALinkToAMissingFolderKeepsThePageServerAway) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink); on Windows a symbolic link needs a privilege the tests do not have";
#else
    // The link leads to a share that is not mounted: the file there may ask for TLS.
    const QString file = path("vakto.ini");
    ASSERT_EQ(::symlink("share/vakto.ini", QFile::encodeName(file).constData()), 0);
    StationState s;
    FakeWindow w;
    EXPECT_THROW(LoadSettings(file, s, w), VaktoError);
    EXPECT_EQ(s.SettingsUnreadable, SystemReason(ENOENT));
    ASSERT_EQ(s.ConnectionBlocked.size(), 1);
    EXPECT_TRUE(s.ConnectionBlocked[0].contains(file)) << s.ConnectionBlocked[0].toStdString();
    EXPECT_TRUE(QFileInfo(file).isSymLink());
#endif
}

TEST_F(SettingsTest, AFolderInTheFilesPlaceIsUnreadableNotNew) {
    // Something is there that cannot be read: it is not written over, the keys take their
    // defaults, and the page server is not reached in this run.
    QDir().mkdir(path("folder.ini"));
    StationState s;
    FakeWindow w;
    LoadSettings(path("folder.ini"), s, w);
    EXPECT_EQ(s.SettingsUnreadable, SystemReason(IsAFolderError));
    EXPECT_EQ(s.ConnectionBlocked.size(), 1);
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_TRUE(QFileInfo(path("folder.ini")).isDir());
    EXPECT_THROW(SaveSettings(path("folder.ini"), s, w), VaktoError);
}

TEST_F(SettingsTest, NetworkContactsRoundTripsAfterTheFifteenKeysAndThePortAndGroupAreNeverWritten) {
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nContactsGroup=239.255.0.1\r\nContactsPort=2238\r\n");
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_FALSE(state.NetworkContacts);
    state.NetworkContacts = true;
    state.ContactsPort = 1;
    state.ContactsGroup = "changed";
    // The two other ports are read only too: no line of theirs is added.
    state.LoggerPort = 2;
    state.WinTestPort = 3;
    SaveSettings(path("vakto.ini"), state, window);
    const QStringList lines = SplitLines(ReadBytes(path("vakto.ini")));
    QStringList keys;
    for (const QString& line : lines) keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, QStringList({"[Vakto]", "ContactsGroup", "ContactsPort"}) + SavedSettingsKeys());
    EXPECT_TRUE(lines.contains("ContactsGroup=239.255.0.1"));
    EXPECT_TRUE(lines.contains("ContactsPort=2238"));
    EXPECT_TRUE(lines.contains("NetworkContacts=1"));

    StationState again;
    LoadSettings(path("vakto.ini"), again, window);
    EXPECT_TRUE(again.NetworkContacts);
    EXPECT_EQ(again.ContactsPort, 2238);
    EXPECT_EQ(again.ContactsGroup, "239.255.0.1");
}

TEST_F(SettingsTest, ByteOrderMarkFromAnEditorHidesNoKeyAndIsNotWrittenBack) {
    WriteBytes(path("vakto.ini"), "\xEF\xBB\xBF[Vakto]\r\nHost=ftp.example.net\r\nMsgCount=412\r\nFontSize=10\r\n");
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(state.MsgCount, 412);
    EXPECT_EQ(state.FontSize, 10);
    EXPECT_EQ(state.Host, "ftp.example.net");
    SaveSettings(path("vakto.ini"), state, window);
    const QByteArray saved = ReadBytes(path("vakto.ini"));
    EXPECT_TRUE(saved.startsWith("[Vakto]\r\nHost=ftp.example.net\r\nMsgCount=412\r\n")) << saved.toStdString();
}

TEST_F(SettingsTest, CounterIsRaisedToTheHistoryAfterARunThatDidNotSaveIt) {
    // The last clean exit saved 3; the run after it posted five more records and was killed.
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nMsgCount=3\r\n");
    WriteBytes(journal.HistoryFile(), "1;1;0;a;1000\r\n1;1;0;b;1001\r\n\r\n  \r\n1;1;0;c;1002\r\n1;2;0;d;1003\r\n"
                                      "1;1;0;e;1004\r\n1;1;0;f;1005\r\n1;1;0;g;1006\r\n1;1;0;h;1007");
    LoadSettings(path("vakto.ini"), state, window);
    QStringList shown;
    RaiseMsgCountToHistory(state, journal.ForEachHistoryRecord([&](const QString& line) { shown << line; }));
    EXPECT_EQ(shown.size(), 8) << "empty lines are no records";
    EXPECT_EQ(state.MsgCount, 8);

    // A counter ahead of the history (the history deleted, records posted since) stays.
    state.MsgCount = 20;
    RaiseMsgCountToHistory(state, 8);
    EXPECT_EQ(state.MsgCount, 20);
    // No history, nothing to raise to.
    QFile::remove(journal.HistoryFile());
    EXPECT_EQ(journal.ForEachHistoryRecord([](const QString&) {}), 0);
}
