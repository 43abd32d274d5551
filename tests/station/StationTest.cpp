// The station's session without a window: Send with its rules, the posting of records while the
// link is busy, and network contacts. The link's transport is a fake whose operations the test
// ends itself, so that every moment of a log-in or a store can be looked at.
#include "TestClock.h"
#include "ContactSender.h"
#include "ExampleContact.h"
#include "FakeTransport.h"
#include "settings/ServerSettings.h"
#include "SyncOrder.h"
#include "TempDir.h"
#include "Unprivileged.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"
#include "station/ContactEntry.h"
#include "records/RecordLine.h"
#include "intake/PendingContactsFile.h"
#include "station/Station.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <vector>

using namespace vakto;
using Outcome = Transport::Outcome;
using namespace contactsender;

namespace {

class StationTest : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
        state.StationCall = QStringLiteral("XX1DX");
        state.Locator = QStringLiteral("KP20LE");
        state.ServerPassword = QStringLiteral("pw");
        Make();
    }
    void TearDown() override {
        station.reset();
        InTempDir::TearDown();
    }
    void Make() {
        station.reset();
        station = std::make_unique<Station>(state, path("vakto.ini"), journal, FtpTimeouts{},
                                            [this](const StationState&) {
                                                auto t = std::make_unique<FakeTransport>();
                                                transport = t.get();
                                                return t;
                                            });
        QObject::connect(station.get(), &Station::RecordShown, [this](const HistoryRoute& r, qint64 record) {
            shown << r.time + u'|' + r.marker + u'|' + r.text;
            records << record;
            adifLinesAtShow = FileExists(journal.AdifLogFile()) ? ReadTextLines(journal.AdifLogFile()).size() : 0;
        });
        QObject::connect(station.get(), &Station::RecordsLive, [this](const QList<qint64>& r) { live << r; });
        QObject::connect(station.get(), &Station::LinkChanged, [this](LinkState s) { links.push_back(s); });
        QObject::connect(station.get(), &Station::Failure, [this](const QString& m) { failures << m; });
        station->StartUp();
        state.MsgCount = 7;
    }
    QStringList History() const {
        return FileExists(journal.HistoryFile()) ? ReadTextLines(journal.HistoryFile()) : QStringList{};
    }
    QStringList Queue() const {
        return FileExists(journal.OutgoingQueue()) ? ReadTextLines(journal.OutgoingQueue()) : QStringList{};
    }
    void Forget() {
        for (const QString& f : {journal.HistoryFile(), journal.OutgoingQueue(), journal.AdifLogFile()})
            DeleteFileIfExists(f);
        shown.clear();
        records.clear();
        live.clear();
        failures.clear();
        links.clear();
    }
    // The example contact typed in the log-fields style with the log as the target.
    void LogFieldsStyle(bool cncCheck) {
        state.InputTarget = InputTarget::Log;
        state.LogStyle = LogStyle::Fields;
        state.CNCCheck = cncCheck;
    }

    ProgramTestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 40), Qt::UTC)};
    StationState state;
    std::unique_ptr<Station> station;
    FakeTransport* transport = nullptr;
    QStringList shown;  // time|marker|text of each row shown
    QList<qint64> records;
    QList<qint64> live;
    QStringList failures;
    std::vector<LinkState> links;
    qsizetype adifLinesAtShow = -1;
};

}  // namespace

TEST_F(StationTest, SendNormalisesAsksAndPostsAsTheTargetAndStyleSay) {
    struct Case {
        const char* name;
        int target;
        int style;
        bool check;
        const char* input;
        bool confirmed;  // the operator answered Yes to the C/NC question
        Station::SendOutcome outcome;
        std::optional<QString> posted;  // the record as it reaches the history; none: nothing sent
    };
    using O = Station::SendOutcome;
    const Case cases[] = {
        {"blog trimmed, comma spaced", 1, 0, true, "  hello,world  ", false, O::Posted, QStringLiteral("1;1;0;hello, world")},
        {"blog comma and blank kept", 1, 0, true, "a, b", false, O::Posted, QStringLiteral("1;1;0;a, b")},
        {"blog three blanks give two", 1, 0, true, "x   y", false, O::Posted, QStringLiteral("1;1;0;x  y")},
        {"blog trailing comma", 1, 0, true, "abc,", false, O::Posted, QStringLiteral("1;1;0;abc, ")},
        {"blog keeps its case, never asks", 1, 1, true, "Plans 59 59", false, O::Posted, QStringLiteral("1;1;0;Plans 59 59")},
        {"empty input", 1, 0, true, "", false, O::Ignored, std::nullopt},
        {"blanks only", 2, 0, true, "  \t ", false, O::Ignored, std::nullopt},
        {"log c in lower case", 2, 0, true, "1234 xx9abc 59 59 c", false, O::Posted, QStringLiteral("1;2;0;1234 XX9ABC 59 59 C")},
        {"log ends with C", 2, 0, true, "1234 XX9ABC CW 599 C", false, O::Posted, QStringLiteral("1;2;0;1234 XX9ABC CW 599 C")},
        {"log ends with NC", 2, 0, true, "1234 XX9ABC 55 55 NC", false, O::Posted, QStringLiteral("1;2;0;1234 XX9ABC 55 55 NC")},
        {"log without mark asks", 2, 0, true, "1234 xx9abc 59 59", false, O::AskCnc, std::nullopt},
        {"log without mark, confirmed", 2, 0, true, "1234 xx9abc 59 59", true, O::Posted, QStringLiteral("1;2;0;1234 XX9ABC 59 59")},
        {"NC glued to the call asks", 2, 0, true, "1234 XX9ABCNC", false, O::AskCnc, std::nullopt},
        {"log without mark, check off", 2, 0, false, "1234 xx9abc 59 59", false, O::Posted, QStringLiteral("1;2;0;1234 XX9ABC 59 59")},
        {"log fields always ask", 2, 1, true, "0115", false, O::AskCnc, std::nullopt},
        {"log fields, confirmed", 2, 1, true, "0115", true, O::Posted,
         QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ")},
        {"log fields, check off", 2, 1, false, " 0115 ", false, O::Posted,
         QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ")},
        // The fields hold a contact but the date is missing: nothing is posted, and the window
        // says why.
        {"log fields, empty input line", 2, 1, true, "", false, O::NoDate, std::nullopt},
        {"log fields, blanks in the input line", 2, 1, false, "   ", false, O::NoDate, std::nullopt},
        {"blog, empty input line", 1, 1, true, "", false, O::Ignored, std::nullopt},
        {"free input log, empty input line", 2, 0, true, "", false, O::Ignored, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        state.MsgCount = 7;
        state.InputTarget = static_cast<InputTarget>(c.target);
        state.LogStyle = static_cast<LogStyle>(c.style);
        state.CNCCheck = c.check;

        EXPECT_EQ(station->Send(QString::fromUtf8(c.input), ExampleContact(), c.confirmed), c.outcome);

        if (c.posted) {
            EXPECT_EQ(shown, QStringList{QStringLiteral("1240|*|") + c.posted->section(u';', 3)});
            EXPECT_EQ(History(), QStringList{*c.posted + QStringLiteral(";1240")});
            EXPECT_EQ(Queue(), QStringList{*c.posted});
            EXPECT_EQ(state.MsgCount, 8);
        } else {
            // Nothing sent, nothing changed.
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_FALSE(FileExists(journal.HistoryFile()));
            EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
            EXPECT_EQ(state.MsgCount, 7);
        }
        // Only a contact sent in the log-fields style goes to the ADIF log.
        EXPECT_EQ(FileExists(journal.AdifLogFile()), c.posted && c.style == 1 && c.target == 2);
        EXPECT_EQ(state.InputTarget, static_cast<InputTarget>(c.target));
        EXPECT_TRUE(transport->operations.isEmpty()) << "no auto connect: nothing on the link";
    }
}

TEST_F(StationTest, LogFieldsStyleWritesTheAdifRecordBeforePostingTheBuiltLine) {
    LogFieldsStyle(false);
    LogFields fields = ExampleContact();
    fields.band = QStringLiteral("902 MHz");
    fields.bandIndex = 5;
    fields.qsoInfo = QStringLiteral("ms");
    station->Send(QStringLiteral("0115"), fields);

    EXPECT_EQ(adifLinesAtShow, 7) << "the ADIF record was not complete when the line was posted";
    const QStringList adif = ReadTextLines(journal.AdifLogFile());
    ASSERT_EQ(adif.size(), 7);
    EXPECT_EQ(adif.mid(0, 6), AdifHeaderLines());
    // The ADIF record carries the input line (month and day), not the built line.
    EXPECT_EQ(adif[6], AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), fields, state));
    EXPECT_TRUE(adif[6].startsWith(QStringLiteral("<BAND:4>33CM<QSO_DATE:8>20240115<")));
    EXPECT_EQ(History(), QStringList{QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 902 MHz JO01AB ms;1240")});
}

TEST_F(StationTest, SendReturnsWithTheHistoryLineAndTheQueueLineOnTheDisk) {
    using namespace syncorder;
    for (const bool fields : {false, true}) {
        SCOPED_TRACE(fields ? "a contact in log fields, with its ADIF record" : "a blog line");
        Forget();
        if (fields) LogFieldsStyle(false);
        platform::FileEventRecording recording;
        EXPECT_EQ(station->Send(fields ? QStringLiteral("0115") : QStringLiteral("Good conditions"), ExampleContact()),
                  Station::SendOutcome::Posted);
        const Events events = recording.Events();
        const QStringList problems =
            Problems(events, {journal.HistoryFile(), journal.OutgoingQueue(), journal.AdifLogFile()});
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString() << "\n" << Describe(events);
        const int historySynced = Find(events, Kind::DataSynced, journal.HistoryFile());
        const int queueWritten = Find(events, Kind::Written, journal.OutgoingQueue());
        EXPECT_GE(Find(events, Kind::Written, journal.HistoryFile()), 0) << Describe(events);
        EXPECT_GE(historySynced, 0) << Describe(events);
        EXPECT_GT(queueWritten, historySynced) << Describe(events);
        EXPECT_GT(Find(events, Kind::DataSynced, journal.OutgoingQueue(), queueWritten + 1), queueWritten)
            << Describe(events);
        if (fields) {
            // The contact is in the ADIF log (a new log: renamed into place, synced) before its
            // line is posted.
            int adifDone = -1;
            for (int i = 0; i < static_cast<int>(events.size()); ++i)
                if (events[size_t(i)].to == Clean(journal.AdifLogFile()) ||
                    (events[size_t(i)].kind == Kind::DataSynced && events[size_t(i)].path == Clean(journal.AdifLogFile())))
                    adifDone = i;
            EXPECT_GE(adifDone, 0) << Describe(events);
            EXPECT_LT(adifDone, Find(events, Kind::Written, journal.HistoryFile())) << Describe(events);
        }
    }
}

TEST_F(StationTest, TheSaveAtExitLeavesASettingsFileThatCouldNotBeReadAsItIs) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "a file without read permission is a POSIX permission";
#endif
    // A plain file without read permission: unreadable to a user who is not the super-user, which
    // the part runs as. The save at exit neither writes over it nor reports a failure: the
    // operator was told at start.
    const QByteArray lines = "[Vakto]\r\nMsgCount=41\r\nHost=ftp.example.org\r\n";
    WriteBytes(station->SettingsPath(), lines);
    ASSERT_EQ(::chmod(QFile::encodeName(station->SettingsPath()).constData(), 0), 0);
    unprivileged::HandOver({dirPath(), station->SettingsPath()});
    unprivileged::Run([&] {
        WindowPlacement placement;
        station->LoadSettings(placement);
        EXPECT_EQ(state.SettingsUnreadable, SystemReason(EACCES));
        state.MsgCount = 99;
        EXPECT_NO_THROW(station->SaveSettings(placement));
    });
    EXPECT_EQ(ReadBytes(station->SettingsPath()), lines);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(station->SettingsPath()).constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, 0u);
}

TEST_F(StationTest, AFailedPostTakesTheContactBackOutOfTheAdifLog) {
    // A post is whole or absent, the contact's ADIF record with it: sent again once the journal
    // can be written, it is logged once.
    station->Send(QStringLiteral("first"), {});  // blog: no ADIF
    LogFieldsStyle(false);
    station->Send(QStringLiteral("0115"), ExampleContact());
    const QByteArray adifBefore = ReadBytes(journal.AdifLogFile());
    ASSERT_TRUE(QFile::remove(journal.OutgoingQueue()));
    ASSERT_TRUE(QDir().mkdir(journal.OutgoingQueue()));
    try {
        station->Send(QStringLiteral("0116"), ExampleContact());
        ADD_FAILURE() << "the post must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains("taken back out of the ADIF log")) << e.message().toStdString();
    }
    EXPECT_EQ(ReadBytes(journal.AdifLogFile()), adifBefore);
    EXPECT_EQ(History().size(), 2);

    // A new log made by the failed contact goes again too.
    DeleteFileIfExists(journal.AdifLogFile());
    EXPECT_THROW(station->Send(QStringLiteral("0116"), ExampleContact()), VaktoError);
    EXPECT_FALSE(FileExists(journal.AdifLogFile()));
}

TEST_F(StationTest, AnAdifLogThatCannotBeWrittenAbandonsTheSend) {
    ASSERT_TRUE(QDir().mkdir(journal.AdifLogFile()));
    LogFieldsStyle(false);
    EXPECT_THROW(station->Send(QStringLiteral("0115"), ExampleContact()), VaktoError);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(FileExists(journal.HistoryFile()));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(state.MsgCount, 7);
}

// --- The flags of records posted while the link is busy -------------------------------------

TEST_F(StationTest, TheLineWhoseSendStartedALogInIsLiveWhenTheLogInSucceeds) {
    // An older record waits in the queue, flagged live when it was posted: the log-in marks it
    // delayed, since it waited. The line that started the log-in counts as posted after it.
    WriteTextLines(journal.HistoryFile(), {"1;1;1;older;1200"});
    WriteTextLines(journal.OutgoingQueue(), {"1;1;1;older"});
    state.AutoConnect = AutoConnect::On;
    state.MsgCount = 7;
    ASSERT_EQ(station->Send(QStringLiteral("QRV on 144"), {}), Station::SendOutcome::Posted);
    EXPECT_EQ(links, (std::vector<LinkState>{LinkState::LoggingIn}));
    EXPECT_EQ(transport->operations, QStringList{"open pw"});
    // Shown at once, durable at once: the window never waits for the log-in.
    EXPECT_EQ(shown, QStringList{"1240|*|QRV on 144"});
    EXPECT_EQ(History(), (QStringList{"1;1;1;older;1200", "1;1;0;QRV on 144;1240"}));
    EXPECT_EQ(Queue(), (QStringList{"1;1;1;older", "1;1;0;QRV on 144"}));

    // A second line during the log-in starts no second log-in.
    station->Send(QStringLiteral("second"), {});
    EXPECT_EQ(transport->Count("open"), 1);

    transport->Finish(Outcome::Done);
    // The log-in's own store carries what waited before it began, marked delayed.
    ASSERT_EQ(transport->stored.size(), 1);
    EXPECT_EQ(transport->stored[0], QByteArray("1;1;0;older\r\n"));
    EXPECT_EQ(transport->storedNames[0], "xx1dx_007.txt");
    transport->Finish(Outcome::Done);
    // Then the lines typed during it go up, live, named after the last one's count.
    ASSERT_EQ(transport->stored.size(), 2);
    EXPECT_EQ(transport->stored[1], QByteArray("1;1;1;QRV on 144\r\n1;1;1;second\r\n"));
    EXPECT_EQ(transport->storedNames[1], "xx1dx_009.txt");
    EXPECT_EQ(History(), (QStringList{"1;1;0;older;1200", "1;1;1;QRV on 144;1240", "1;1;1;second;1240"}));
    EXPECT_EQ(live, (QList<qint64>{records[0], records[1]}));
    transport->Finish(Outcome::Done);
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_TRUE(failures.isEmpty());
}

// Whatever is posted goes up at once with Auto connect on: the information line, the refresh
// rate, the delete-all command and the special message log in as a sent line does.
TEST_F(StationTest, AutoConnectUploadsTheInformationLineAndThePageCommandsAtOnce) {
    struct Case {
        const char* what;
        void (*post)(Station&);
        QByteArray uploaded;
    };
    const Case cases[] = {
        {"information line", [](Station& s) { s.PostInformation(); }, "1;0;2;XX1DX, KP20LE, 2024-01-15 to 2024-01-20\r\n"},
        {"refresh rate", [](Station& s) { s.PostRefresh(QStringLiteral("180")); }, "1;0;3;180\r\n"},
        {"delete all", [](Station& s) { s.PostDeleteAll(); }, "1;0;4;DelServ\r\n"},
        {"special message", [](Station& s) { s.PostSpecialMessage(QStringLiteral("QRV now")); }, "1;3;1;QRV now\r\n"},
    };
    for (const AutoConnect autoConnect : {AutoConnect::On, AutoConnect::Off}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (autoConnect == AutoConnect::On ? ", auto connect on" : ", off"));
            Forget();
            state.AutoConnect = autoConnect;
            state.StartDate = QStringLiteral("2024-01-15");
            state.EndDate = QStringLiteral("2024-01-20");
            Make();
            c.post(*station);
            if (autoConnect == AutoConnect::Off) {
                EXPECT_TRUE(transport->operations.isEmpty()) << "nothing connects with Auto connect off";
                EXPECT_EQ(Queue().size(), 1);
                continue;
            }
            ASSERT_EQ(transport->operations, QStringList{"open pw"});
            transport->Finish(Outcome::Done);
            ASSERT_EQ(transport->stored.size(), 1);
            EXPECT_EQ(transport->stored[0], c.uploaded);
            transport->Finish(Outcome::Done);
            EXPECT_FALSE(FileExists(journal.OutgoingQueue())) << "not left pending until the next Send";
        }
    }
}

// Setup, "Page server": values the settings' check refuses are not written; good ones are
// written at once and used by a link started afresh; a test logs in once and out, in words.
TEST_F(StationTest, PageServerValuesAreCheckedWrittenAndUsedAndATestLogsInOnce) {
    WriteBytes(path("vakto.ini"), "[Vakto]\r\nLocator=JO60\r\n");
    ServerValues bad;
    bad.port = QStringLiteral("99999");
    EXPECT_THROW(station->SetServerValues(bad), VaktoError);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), QByteArray("[Vakto]\r\nLocator=JO60\r\n"));

    ServerValues good;
    good.host = QStringLiteral("ftp.example.org");
    good.port = QStringLiteral("2121");
    good.tls = true;
    transport->operations << QStringLiteral("the old link");
    station->SetServerValues(good);
    EXPECT_TRUE(transport->operations.isEmpty()) << "the link starts afresh on a transport of its own";
    EXPECT_EQ(state.Host, "ftp.example.org");
    EXPECT_EQ(state.Port, 2121);
    EXPECT_TRUE(state.TLS);
    EXPECT_EQ(ReadBytes(path("vakto.ini")), QByteArray("[Vakto]\r\nLocator=JO60\r\nHost=ftp.example.org\r\nPort=2121\r\n"
                                                       "Passive=0\r\nTLS=1\r\nTLSData=1\r\nTLSFingerprint=\r\n"));
    EXPECT_EQ(station->CurrentServerValues().port, "2121");

    struct Case {
        Outcome outcome;
        LinkFailure failure;
        bool loggedIn;
        const char* words;
    };
    LinkFailure noAnswer;
    noAnswer.reason = LinkFailure::Reason::NoAnswer;
    noAnswer.waitedMs = 8000;
    const Case cases[] = {
        {Outcome::Done, {}, true, "Logged in to ftp.example.org and reached the input folder at 12:40 UTC"},
        {Outcome::Failed, noAnswer, false, "No answer from ftp.example.org within 8 s at 12:40 UTC"},
        {Outcome::LogInRefused, {}, false,
         "Log-in refused by the page server (reply 530) at 12:40 UTC: check the password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        QSignalSpy tested(station.get(), &Station::ServerTested);
        station->TestLogIn(good);
        ASSERT_TRUE(station->TestingLogIn());
        FakeTransport* probe = transport;
        ASSERT_EQ(probe->operations, QStringList{"open pw"});
        probe->Finish(c.outcome, c.failure);
        ASSERT_TRUE(tested.wait(5000));
        EXPECT_EQ(tested[0][0].toBool(), c.loggedIn);
        EXPECT_EQ(tested[0][1].toString(), c.words);
        EXPECT_FALSE(station->TestingLogIn());
        EXPECT_FALSE(station->Connected()) << "a test is no log-in of the run";
    }
}

TEST_F(StationTest, TheLineWhoseSendStartedALogInIsDelayedWhenTheLogInFails) {
    state.AutoConnect = AutoConnect::On;
    station->Send(QStringLiteral("QRV on 144"), {});
    station->Send(QStringLiteral("still trying"), {});
    transport->Finish(Outcome::Failed);
    EXPECT_EQ(links, (std::vector<LinkState>{LinkState::LoggingIn, LinkState::Disconnected}));
    EXPECT_EQ(History(), (QStringList{"1;1;0;QRV on 144;1240", "1;1;0;still trying;1240"}));
    EXPECT_EQ(Queue(), (QStringList{"1;1;0;QRV on 144", "1;1;0;still trying"}));
    EXPECT_TRUE(live.isEmpty());
    EXPECT_EQ(transport->Count("open"), 1) << "a burst while the link is stalled starts one log-in";
    EXPECT_TRUE(transport->stored.isEmpty());
    // The next line, after the failure, starts the next log-in.
    station->Send(QStringLiteral("third"), {});
    EXPECT_EQ(transport->Count("open"), 2);
}

TEST_F(StationTest, ARecordPostedDuringAStoreGoesWithTheNextStore) {
    transport->openOutcome = Outcome::Done;
    station->Connect();
    ASSERT_TRUE(QTest::qWaitFor([this] { return station->Connected() && !transport->Running(); }, 5000));
    station->Send(QStringLiteral("one"), {});
    ASSERT_EQ(transport->stored.size(), 1);
    EXPECT_EQ(History().last(), "1;1;1;one;1240");
    // The store runs; a special message and a blog line come meanwhile.
    station->PostSpecialMessage(QStringLiteral("QRV tonight"));
    station->Send(QStringLiteral("two"), {});
    EXPECT_EQ(Queue(), (QStringList{"1;1;1;one", "1;3;0;QRV tonight", "1;1;0;two"}));
    transport->Finish(Outcome::Done);
    // The confirmation removed the record that store carried and nothing else; the others are
    // live (the store left the link logged in) and go up together.
    ASSERT_EQ(transport->stored.size(), 2);
    EXPECT_EQ(transport->stored[1], QByteArray("1;3;1;QRV tonight\r\n1;1;1;two\r\n"));
    EXPECT_EQ(Queue(), (QStringList{"1;3;1;QRV tonight", "1;1;1;two"}));
    transport->Finish(Outcome::Done);
    EXPECT_EQ(Queue(), QStringList());
    EXPECT_EQ(History(), (QStringList{"1;1;1;one;1240", "1;3;1;QRV tonight;1240", "1;1;1;two;1240"}));
}

TEST_F(StationTest, AQueueDeletedDuringAStoreKeepsWhatWasPostedAfter) {
    // A line that waited offline goes up delayed; while its store runs the operator deletes the
    // outgoing messages and sends the same line again, which is then delayed too: the same bytes.
    WriteTextLines(journal.HistoryFile(), {"1;1;0;QRV;1200"});
    WriteTextLines(journal.OutgoingQueue(), {"1;1;0;QRV"});
    transport->openOutcome = Outcome::Done;
    station->Connect();
    ASSERT_TRUE(QTest::qWaitFor([this] { return transport->stored.size() == 1; }, 5000));
    EXPECT_EQ(transport->stored[0], QByteArray("1;1;0;QRV\r\n"));
    station->DeleteOutgoing();
    station->Send(QStringLiteral("QRV"), {});
    EXPECT_EQ(Queue(), QStringList{"1;1;0;QRV"});
    transport->Finish(Outcome::Done);
    // The confirmation was for the deleted queue: the new line stays and goes up next, live.
    ASSERT_EQ(transport->stored.size(), 2);
    EXPECT_EQ(transport->stored[1], QByteArray("1;1;1;QRV\r\n"));
    transport->Finish(Outcome::Done);
    EXPECT_EQ(Queue(), QStringList());
}

TEST_F(StationTest, ARecordPostedDuringAFailingStoreStaysDelayed) {
    transport->openOutcome = Outcome::Done;
    station->Connect();
    ASSERT_TRUE(QTest::qWaitFor([this] { return station->Connected() && !transport->Running(); }, 5000));
    transport->openOutcome.reset();
    station->Send(QStringLiteral("one"), {});
    station->Send(QStringLiteral("two"), {});
    transport->Finish(Outcome::Failed);            // the store
    EXPECT_EQ(transport->operations.last(), "open pw");  // one more log-in
    transport->Finish(Outcome::Failed);            // which fails too
    EXPECT_EQ(Queue(), (QStringList{"1;1;0;one", "1;1;0;two"}));
    EXPECT_EQ(History(), (QStringList{"1;1;0;one;1240", "1;1;0;two;1240"}));
    EXPECT_TRUE(live.isEmpty());
    EXPECT_FALSE(station->Connected());
}

TEST_F(StationTest, TheAmberButtonGivesTheLogInUpAsAFailedOne) {
    WriteTextLines(journal.HistoryFile(), {"1;2;1;waiting;1200"});
    WriteTextLines(journal.OutgoingQueue(), {"1;2;1;waiting"});
    station->Connect();
    EXPECT_EQ(station->Link(), LinkState::LoggingIn);
    station->CancelLogIn();
    EXPECT_TRUE(transport->cancelled);
    transport->Finish(Outcome::Failed);
    EXPECT_EQ(station->Link(), LinkState::Disconnected);
    EXPECT_EQ(Queue(), QStringList{"1;2;0;waiting"});
}

// --- Network contacts ----------------------------------------------------------------------

namespace {

QsoLogged ExampleQso() {
    QsoLogged q;
    q.call = QStringLiteral("XX9ABC");
    q.timeOn = QDateTime(QDate(2024, 1, 15), QTime(12, 34, 10), Qt::UTC);
    q.timeOff = QDateTime(QDate(2024, 1, 15), QTime(12, 35, 40), Qt::UTC);
    q.frequencyHz = 144174000;
    q.mode = QStringLiteral("FT8");
    q.sent = QStringLiteral("-10");
    q.received = QStringLiteral("-12");
    q.grid = QStringLiteral("JO01");
    return q;
}

}  // namespace

TEST_F(StationTest, AContactThatCannotBePostedIsKeptAndPostedOnceTheJournalCanBeWritten) {
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !failures.isEmpty(); }, 5000));
    EXPECT_TRUE(failures[0].contains("XX9ABC")) << "the box names the call: " << failures[0].toStdString();
    EXPECT_FALSE(FileExists(journal.AdifLogFile())) << "the contact's record was taken back";
    // The disk is mended: the contact goes in at the next try, once, and no second box came.
    ASSERT_TRUE(QDir().rmdir(journal.HistoryFile()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 1; }, 15000));
    EXPECT_TRUE(History()[0].startsWith("1;2;0;0115 1234-1235 XX9ABC -10 -12 FT8 144 MHz JO01"));
    EXPECT_EQ(ReadTextLines(journal.AdifLogFile()).size(), 7);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(StationTest, ContactsReadButNotPostedAreKeptAtTheEndAndPostedAtTheNextStart) {
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));  // nothing can be posted now
    QsoLogged second = ExampleQso();
    second.call = QStringLiteral("YY2ZZ");
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    station->QueueContactDatagram(QsoLoggedDatagram(second));
    // Win-Test's frame and DXLog.net's own form are kept as they came too.
    station->QueueContactDatagram(WinTestAddQso(WinTestQso{}));
    station->QueueContactDatagram(DXLogDatagram(DXLogQso{}));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !failures.isEmpty(); }, 5000));
    station->Shutdown();
    const QString kept = QDir(dirPath()).filePath(PendingContactsFileName);
    ASSERT_TRUE(FileExists(kept));
    EXPECT_EQ(LoadPendingContacts(kept).size(), 4);

    ASSERT_TRUE(QDir().rmdir(journal.HistoryFile()));
    failures.clear();
    // What a crash during a later rewrite of the file would have left beside it.
    const QString leftOver = QDir(dirPath()).filePath(TemporaryFilePrefix + PendingContactsFileName + ".a1B2c3");
    WriteBytes(leftOver, "cut short");
    Make();  // the next start
    EXPECT_FALSE(FileExists(leftOver));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 4; }, 5000));
    EXPECT_TRUE(History()[0].contains("XX9ABC"));
    EXPECT_TRUE(History()[1].contains("YY2ZZ"));
    EXPECT_TRUE(History()[2].contains("1103 2038 DM2RN 599 599001 CW 144 MHz JO51UM")) << History()[2].toStdString();
    EXPECT_TRUE(History()[3].contains("DL1ABC 59 59 SSB 144 MHz JO62QM")) << History()[3].toStdString();
    EXPECT_FALSE(FileExists(kept)) << "every kept contact was posted";
    EXPECT_EQ(station->ContactsTaken(ContactLogger::WinTest), 1);
    EXPECT_EQ(station->ContactsTaken(ContactLogger::DXLog), 1);
    EXPECT_EQ(station->ContactsTaken(ContactLogger::DigitalMode), 2);
}

TEST_F(StationTest, AContactAnnouncedAgainAfterARestartIsNotPostedAgain) {
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 1; }, 5000));
    station->Shutdown();
    Make();
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    station->QueueContactDatagram(LoggedAdifDatagram(WsjtxAdif(QStringLiteral("XX9ABC"), QStringLiteral("123410"))));
    QsoLogged other = ExampleQso();
    other.call = QStringLiteral("ZZ3AA");
    station->QueueContactDatagram(QsoLoggedDatagram(other));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 2; }, 5000));
    EXPECT_TRUE(History()[1].contains("ZZ3AA"));
    EXPECT_EQ(ReadTextLines(journal.AdifLogFile()).size(), 8);
}

TEST_F(StationTest, AContactIsPostedAsIfTypedInTheLogFieldsAndSentToTheLog) {
    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        Forget();
        Make();
        // The operator is half-way through typing a blog line in free input: none of it changes.
        state.InputTarget = InputTarget::Blog;
        state.LogStyle = LogStyle::FreeInput;
        state.CNCCheck = check;
        station->QueueContactDatagram(ContactInfoDatagram(QStringLiteral("yy2zz")));
        ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 1; }, 5000));
        // The contact's own date and times, no question, the C mark when the check is on.
        const QString line = QStringLiteral("0115 1236 YY2ZZ 599 579 CW 432 MHz KO02 EME") +
                             (check ? QStringLiteral(" C") : QString());
        EXPECT_EQ(History(), QStringList{QStringLiteral("1;2;0;") + line + QStringLiteral(";1240")});
        EXPECT_EQ(adifLinesAtShow, 7) << "the ADIF record came first";
        const QList<QHash<QString, QString>> adif = ReadAdifRecords(ReadBytes(journal.AdifLogFile()));
        ASSERT_EQ(adif.size(), 1);
        EXPECT_EQ(adif[0].value("CALL"), "YY2ZZ");
        EXPECT_EQ(adif[0].value("STATION_CALLSIGN"), "XX1DX") << "the logger's station call, none being set";
        EXPECT_EQ(state.InputTarget, InputTarget::Blog);
        EXPECT_EQ(state.LogStyle, LogStyle::FreeInput);
    }
}

TEST_F(StationTest, AContactIsPostedOncePerCallDateStartAndBand) {
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    // The same contact from the program's ADIF message, in the same minute.
    station->QueueContactDatagram(LoggedAdifDatagram(WsjtxAdif(QStringLiteral("XX9ABC"), QStringLiteral("123459"))));
    QsoLogged otherBand = ExampleQso();
    otherBand.frequencyHz = 432174000;
    station->QueueContactDatagram(QsoLoggedDatagram(otherBand));
    QsoLogged otherMinute = ExampleQso();
    otherMinute.timeOn = otherMinute.timeOn.addSecs(60);
    station->QueueContactDatagram(QsoLoggedDatagram(otherMinute));
    // The first announcement once more, after the others, and then another call: contacts are
    // taken in turn, so once that one is posted every repeat before it was taken and dropped.
    station->QueueContactDatagram(QsoLoggedDatagram(ExampleQso()));
    QsoLogged last = ExampleQso();
    last.call = QStringLiteral("ZZ9END");
    station->QueueContactDatagram(QsoLoggedDatagram(last));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !History().filter("ZZ9END").isEmpty(); }, 5000));

    const QStringList posted = History().filter("XX9ABC");
    EXPECT_EQ(posted.size(), 3) << posted.join('\n').toStdString();
    // One line for each of the three contacts: the first, the other band, the other minute.
    EXPECT_EQ(QSet<QString>(posted.begin(), posted.end()).size(), 3) << posted.join('\n').toStdString();
    EXPECT_EQ(posted.filter("432").size(), 1) << posted.join('\n').toStdString();
    EXPECT_EQ(History().size(), 4);
    EXPECT_EQ(Queue().size(), 4);
    EXPECT_EQ(ReadAdifRecords(ReadBytes(journal.AdifLogFile())).size(), 4) << "the ADIF log takes each contact once";
    EXPECT_EQ(state.MsgCount, 11);
}

TEST_F(StationTest, AContactTakesTheAutoConnectStepAndABurstStartsOneLogIn) {
    state.AutoConnect = AutoConnect::On;
    for (const char* call : {"AA1AA", "BB2BB", "CC3CC"})
        station->QueueContactDatagram(ContactInfoDatagram(QString::fromLatin1(call)));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 3; }, 5000));
    EXPECT_EQ(transport->Count("open"), 1);
    transport->Finish(Outcome::Done);
    ASSERT_EQ(transport->stored.size(), 1) << "the three went up live after the log-in";
    EXPECT_EQ(transport->stored[0].count("1;2;1;"), 3);
}

TEST_F(StationTest, ALoggersEditWhoseLineCannotBePostedIsPostedOnceTheJournalCanBeWritten) {
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    QByteArray info = ContactInfoDatagram(QStringLiteral("YY2ZZ"));
    info.replace("<ID>a1b2c3</ID>", "<ID>" + id.toLatin1() + "</ID>");
    station->QueueContactDatagram(info);
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 1; }, 5000));

    // The history cannot take the corrected contact's line: the edit is kept, and the record
    // still shows the old call, so that the next try knows the line is due.
    const QString history = journal.HistoryFile();
    ASSERT_TRUE(QFile::rename(history, history + ".aside"));
    ASSERT_TRUE(QDir().mkdir(history));
    station->QueueContactDatagram(ContactReplaceDatagram(QStringLiteral("YY2ZY"), QStringLiteral("YY2ZZ"), id));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !failures.isEmpty(); }, 5000));
    EXPECT_TRUE(failures[0].contains("YY2ZY")) << failures[0].toStdString();
    const auto records = [this] { return ReadAdifRecords(ReadBytes(journal.AdifLogFile())); };
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].value("CALL"), "YY2ZZ");

    // Mended: the line is posted once, and the record replaced.
    ASSERT_TRUE(QDir().rmdir(history));
    ASSERT_TRUE(QFile::rename(history + ".aside", history));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 2; }, 15000));
    EXPECT_TRUE(History()[1].contains("YY2ZY"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return records().size() == 1 && records()[0].value("CALL") == "YY2ZY"; }, 5000));
    EXPECT_EQ(History().size(), 2);
    EXPECT_EQ(failures.size(), 1);
}

TEST_F(StationTest, ALoggersEditAndDeleteKeepTheAdifLogInStep) {
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    QByteArray info = ContactInfoDatagram(QStringLiteral("YY2ZZ"));
    info.replace("<ID>a1b2c3</ID>", "<ID>" + id.toLatin1() + "</ID>");
    station->QueueContactDatagram(info);
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 1; }, 5000));
    const auto records = [this] { return ReadAdifRecords(ReadBytes(journal.AdifLogFile())); };

    // A corrected call: the record is replaced, and the corrected contact is posted too (the
    // page cannot take the first line back).
    station->QueueContactDatagram(ContactReplaceDatagram(QStringLiteral("YY2ZY"), QStringLiteral("YY2ZZ"), id));
    ASSERT_TRUE(QTest::qWaitFor([this] { return History().size() == 2; }, 5000));
    EXPECT_TRUE(History()[1].contains("YY2ZY"));
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].value("CALL"), "YY2ZY");

    // A delete: the record leaves the log, nothing is posted.
    station->QueueContactDatagram(ContactDeleteDatagram(QStringLiteral("YY2ZY"), id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return records().isEmpty(); }, 5000));
    EXPECT_EQ(History().size(), 2);
    EXPECT_TRUE(failures.isEmpty());
}
