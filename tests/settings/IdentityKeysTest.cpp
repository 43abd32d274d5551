#include "TestClock.h"
#include "settings/IdentityKeys.h"

#include "BuildConfig.h"
#include "common/UtcStamp.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "settings/Settings.h"

#include "Fakes.h"
#include "FirstStartSettings.h"
#include "SystemErrors.h"
#include "TempDir.h"

#include <QDir>

#include <cerrno>

using namespace vakto;

namespace {

class IdentityKeys : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
    }
    void TearDown() override {
        InTempDir::TearDown();
    }
    ProgramTestClock clock{QDateTime(QDate(2024, 3, 9), QTime(12, 0), Qt::UTC)};
};

TEST_F(IdentityKeys, CallIsReadTrimmedAndMissingReadsEmpty) {
    EXPECT_EQ(ReadCallKey(path("vakto.ini")), "");
    WriteBytes(path("vakto.ini"), "[Other]\r\nCall=NO1PE\r\n[Vakto]\r\ncall =  QX7K/P \r\n");
    EXPECT_EQ(ReadCallKey(path("vakto.ini")), "QX7K/P");
}

TEST_F(IdentityKeys, StoringTheCallChangesOnlyItsOwnLine) {
    const QByteArray saved = "; hand-made\r\n"
                             "[Vakto]\r\n"
                             "Host=ftp.example.org\r\n"
                             "LeftExt=\r\n"
                             "MsgCount=17\r\n"
                             "Band=2\r\n"
                             "\r\n"
                             "[Other]\r\n"
                             "Call=kept\r\n";
    WriteBytes(path("vakto.ini"), saved);
    WriteCallKey(path("vakto.ini"), "QX7K");
    const QByteArray withCall = "; hand-made\r\n"
                                "[Vakto]\r\n"
                                "Host=ftp.example.org\r\n"
                                "LeftExt=\r\n"
                                "MsgCount=17\r\n"
                                "Band=2\r\n"
                                "Call=QX7K\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "Call=kept\r\n";
    EXPECT_EQ(ReadBytes(path("vakto.ini")), withCall);

    // A stored call is replaced where it stands.
    WriteCallKey(path("vakto.ini"), "QY4TT");
    QByteArray replaced = withCall;
    replaced.replace("Call=QX7K", "Call=QY4TT");
    EXPECT_EQ(ReadBytes(path("vakto.ini")), replaced);

    // The save of the fifteen keys keeps it, and their order.
    StationState state;
    FakeWindow window;
    LoadSettings(path("vakto.ini"), state, window);
    SaveSettings(path("vakto.ini"), state, window);
    const QByteArray after = ReadBytes(path("vakto.ini"));
    EXPECT_TRUE(after.contains("Call=QY4TT\r\n"));
    EXPECT_LT(after.indexOf("LeftExt="), after.indexOf("MsgCount="));
    EXPECT_LT(after.indexOf("MsgCount="), after.indexOf("Band="));
    EXPECT_EQ(ReadCallKey(path("vakto.ini")), "QY4TT");
}

TEST_F(IdentityKeys, ACallStoredBeforeTheFirstStartStillGivesTheFirstStartContents) {
    WriteCallKey(path("vakto.ini"), "QX7K");
    EXPECT_EQ(ReadBytes(path("vakto.ini")), QByteArray("[Vakto]\r\nCall=QX7K\r\n"));
    EXPECT_TRUE(HoldsOnlyCallKey(path("vakto.ini")));

    StationState state;
    FakeWindow window;
    window.band = 5;  // the first save writes the window's own selection, as on any first start
    const QByteArray firstStart = FirstStartSettingsFile(window, "Call=QX7K\r\n");
    LoadSettings(path("vakto.ini"), state, window);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), firstStart);
    EXPECT_EQ(window.band, 5);
    EXPECT_EQ(state.FontSize, 8);
    EXPECT_FALSE(HoldsOnlyCallKey(path("vakto.ini")));
}

TEST_F(IdentityKeys, OnlyAFileWithNothingButTheCallCountsAsNew) {
    const std::pair<QByteArray, bool> cases[] = {
        {"[Vakto]\r\nCall=QX7K\r\n", true},
        {"\r\n[ vakto ]\r\n\r\n call = QX7K\r\n\r\n", true},
        {"[Vakto]\r\n", false},
        {"", false},
        {"[Vakto]\r\nCall=QX7K\r\nHost=ftp.example.org\r\n", false},
        {"; comment\r\n[Vakto]\r\nCall=QX7K\r\n", false},
        {"[Vakto]\r\nCall=QX7K\r\n[Other]\r\n", false},
        {"Call=QX7K\r\n", false},
    };
    for (const auto& [contents, onlyCall] : cases) {
        WriteBytes(path("vakto.ini"), contents);
        EXPECT_EQ(HoldsOnlyCallKey(path("vakto.ini")), onlyCall) << contents.toStdString();
    }
    EXPECT_FALSE(HoldsOnlyCallKey(path("missing.ini")));
}

TEST_F(IdentityKeys, ACallThatCannotBeStoredFailsWithTheWriteError) {
    WriteBytes(path("blocker"), "x");
    try {
        WriteCallKey(path("blocker/vakto.ini"), "QX7K");
        FAIL() << "no error";
    } catch (const VaktoError& error) {
        // The system's reason follows: no folder there.
        EXPECT_EQ(error.message(), "Unable to write to " + path("blocker/vakto.ini") + ". " + SystemReason(NotAFolderError));
    }
}

TEST_F(IdentityKeys, TheServerHostIsTheSettingsHostElseTheBuiltInOne) {
    EXPECT_EQ(ServerHostFor(path("vakto.ini")), QString::fromLatin1(build::DefaultFtpHost));
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nHost=\r\n");
    EXPECT_EQ(ServerHostFor(path("vakto.ini")), QString::fromLatin1(build::DefaultFtpHost));
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nHost= 127.0.0.1 \r\n");
    EXPECT_EQ(ServerHostFor(path("vakto.ini")), "127.0.0.1");
    // The host the client logs in to, from the value the start-up read.
    EXPECT_EQ(HostOrDefault(QString()), QString::fromLatin1(build::DefaultFtpHost));
    EXPECT_EQ(HostOrDefault(QStringLiteral("127.0.0.2")), QStringLiteral("127.0.0.2"));
}

}  // namespace
