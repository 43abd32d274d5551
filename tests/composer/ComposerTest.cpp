/*
 * Drives Composer's Send and PostContact through real posting code and checks what comes out at
 * three places: one shared, ordered list of window events, the journal files in a temporary
 * directory, and the StationState that the objects hold in common. A test sets up state and form,
 * makes one or more calls, then compares all three. The order of events matters as much as their
 * content: question, connect attempt, ADIF record, posted line, cleared input. The later tests
 * feed in contacts logged by other programs, which take the same way to the journal without
 * touching the form.
 */
#include "ExampleContact.h"
#include "composer/Composer.h"

#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"
#include "composer/AdifLog.h"
#include "journal/MessageRecord.h"
#include "server/FtpClient.h"

#include "Fakes.h"
#include "TempDir.h"

#include <QDir>
#include <QHostAddress>
#include <QTcpServer>

#include <optional>
#include <vector>

using namespace vakto;

namespace {

// Everything Send does to the window, in the order it happens.
using Events = EventLog;

// Plays the operator: a test sets the input, the log fields and the answer beforehand, and the
// calls that would show in the window land in the shared event list.
class FakeForm : public ComposerForm {
public:
    explicit FakeForm(Events& events) : events_(events) {}

    QString input;
    LogFields fields;
    bool answerYes = true;

    QString InputText() const override { return input; }
    LogFields LogFieldValues() const override { return fields; }
    bool ConfirmWithoutCnc() override {
        events_.push_back(QStringLiteral("ask"));
        return answerYes;
    }
    // Empties the input as well as recording the event, so a test can tell a sent line from an
    // abandoned one by the text left in the form.
    void ClearInput() override {
        events_.push_back(QStringLiteral("clear"));
        input.clear();
    }

private:
    // Not owned. The fixture's list must outlive the form, which its place above the form in
    // SendTest ensures.
    Events& events_;
};

// A port on 127.0.0.1 where nothing listens: a log-in there is refused at once.
int ClosedPort() {
    // Port 0 lets the system pick a free port. Listening is needed only to learn its number; after
    // the close nothing answers there.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 1;
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// The real posting pipeline and server connection, offline: the FTP client points at a closed
// port, so an auto-connect fails fast and records are posted as not connected.
class SendTest : public InTempDir {
protected:
    SendTest() : ftp(FtpTimeouts{2000, 2000, 2000}) {}

    void SetUp() override {
        InTempDir::SetUp();
        // Runs at the moment a record is shown, while Send or PostContact is still at work. 7
        // afterwards means the ADIF log was complete by then, 0 that it did not exist yet, and the
        // initial -1 that nothing was shown.
        view.onShow = [this] {
            adifLinesAtShow = FileExists(journal.AdifLogFile()) ? ReadTextLines(journal.AdifLogFile()).size() : 0;
        };
        // The fixed time makes the results exact: 12:40 is the ";1240" at the end of history
        // lines, and 2024 is the year the ADIF record puts before a typed "0115".
        SetUtcClockForTesting([] { return QDateTime(QDate(2024, 1, 15), QTime(12, 40), Qt::UTC); });
        ftp.setHost(QStringLiteral("127.0.0.1"));
        ftp.setPort(ClosedPort());
        state.StationCall = QStringLiteral("XX1DX");
        state.UploadBase = QStringLiteral("xx1dx");
        state.Locator = QStringLiteral("KP20LE");
        state.MsgCount = 7;
    }
    void TearDown() override {
        // The clock is set through a free function, not held by this fixture, so without this the
        // fixed time would carry over into tests that run later.
        SetUtcClockForTesting({});
        InTempDir::TearDown();
    }

    // A history that was never written counts as no lines, so callers need not check for the file
    // first.
    QStringList History() const { return FileExists(journal.HistoryFile()) ? ReadTextLines(journal.HistoryFile()) : QStringList{}; }

    // The example contact typed in the log-fields style with the log as the target.
    void TypeContactInLogFields(bool cncCheck) {
        // Target 2 with style 1 is the one combination in which Send also writes an ADIF record.
        state.InputTarget = 2;
        state.LogStyle = 1;
        state.CNCCheck = cncCheck;
        form.input = QStringLiteral("0115");
        form.fields = ExampleContact();
    }

    // The order of these members matters. Members are built from top to bottom and destroyed in
    // reverse, and the later ones are handed the earlier ones: the fakes take events, connection
    // takes ftp and indicator, poster takes connection, composer takes poster.
    Events events;
    StationState state;
    FakeForm form{events};
    FakeView view{&events};
    FakeStatus status;
    FakeIndicator indicator{&events};
    // How many lines the ADIF log held at the moment the last record reached the view.
    qsizetype adifLinesAtShow = -1;
    FtpClient ftp;
    ServerConnection connection{state, journal, ftp, indicator, status};
    Poster poster{state, journal, view, status, connection};
    Composer composer{state, journal, poster, connection, indicator};
};

}  // namespace

// One fixture serves all rows, and each row checks the question, the posted text and what is left
// behind, whether the input was sent or not.
TEST_F(SendTest, NormalisesAsksAndPostsAsTheTargetAndStyleSay) {
    struct Case {
        const char* name;
        int target;
        int style;
        bool check;
        const char* input;
        // Many rows that expect no question still answer No here. Should Send ask after all, the
        // line would be dropped and the row would fail on the missing record too.
        bool answerYes;
        bool asks;
        std::optional<QString> posted;  // the record as it reaches the history; none: nothing sent
    };
    // In a record the second number is the target and the third the connected flag, so "1;2;0;" is
    // a log line posted offline. "abc," becoming "abc, " shows that the blank after a comma is
    // added after trimming, or it would be lost. "1234 XX9ABCNC" asks because a mark has to stand
    // apart from the call. The blank ending the log-fields records is the gap before an empty
    // qsoInfo.
    const Case cases[] = {
        {"blog trimmed, comma spaced", 1, 0, true, "  hello,world  ", true, false, QStringLiteral("1;1;0;hello, world")},
        {"blog comma and blank kept", 1, 0, true, "a, b", true, false, QStringLiteral("1;1;0;a, b")},
        {"blog three blanks give two", 1, 0, true, "x   y", true, false, QStringLiteral("1;1;0;x  y")},
        {"blog trailing comma", 1, 0, true, "abc,", true, false, QStringLiteral("1;1;0;abc, ")},
        {"blog keeps its case, never asks", 1, 1, true, "Plans 59 59", true, false, QStringLiteral("1;1;0;Plans 59 59")},
        {"empty input", 1, 0, true, "", true, false, std::nullopt},
        {"blanks only", 2, 0, true, "  \t ", true, false, std::nullopt},
        {"log c in lower case", 2, 0, true, "1234 xx9abc 59 59 c", false, false,
         QStringLiteral("1;2;0;1234 XX9ABC 59 59 C")},
        {"log ends with C", 2, 0, true, "1234 XX9ABC CW 599 C", false, false,
         QStringLiteral("1;2;0;1234 XX9ABC CW 599 C")},
        {"log ends with NC", 2, 0, true, "1234 XX9ABC 55 55 NC", false, false,
         QStringLiteral("1;2;0;1234 XX9ABC 55 55 NC")},
        {"log without mark, Yes", 2, 0, true, "1234 xx9abc 59 59", true, true,
         QStringLiteral("1;2;0;1234 XX9ABC 59 59")},
        {"log without mark, Cancel", 2, 0, true, "1234 XX9ABC 59 59", false, true, std::nullopt},
        {"NC glued to the call, Cancel", 2, 0, true, "1234 XX9ABCNC", false, true, std::nullopt},
        {"log without mark, check off", 2, 0, false, "1234 xx9abc 59 59", false, false,
         QStringLiteral("1;2;0;1234 XX9ABC 59 59")},
        {"log fields always ask, Yes", 2, 1, true, "0115", true, true,
         QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ")},
        {"log fields, Cancel", 2, 1, true, "0115", false, true, std::nullopt},
        {"log fields, check off", 2, 1, false, " 0115 ", false, false,
         QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ")},
        {"log fields, empty input line", 2, 1, true, "", true, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files, the events and the count outlive a row. Left alone, the previous row's record
        // would still be in the history, and a row that sends nothing would find files it expects
        // to be absent.
        DeleteFileIfExists(journal.HistoryFile());
        DeleteFileIfExists(journal.OutgoingQueue());
        DeleteFileIfExists(journal.AdifLogFile());
        events.clear();
        state.MsgCount = 7;
        state.InputTarget = c.target;
        state.LogStyle = c.style;
        state.CNCCheck = c.check;
        form.input = QString::fromUtf8(c.input);
        form.fields = ExampleContact();
        form.answerYes = c.answerYes;

        composer.Send(form);

        // The whole list is compared, so a needless question, a second one or a wrong order fails
        // the row as surely as a missing event.
        Events expected;
        if (c.asks) expected.push_back(QStringLiteral("ask"));
        if (c.posted) {
            expected.push_back(QStringLiteral("show ") + *c.posted + QStringLiteral(";1240"));
            expected.push_back(QStringLiteral("clear"));
            // The history line carries the time and the queued one does not: "1;1;0;a, b;1240"
            // against "1;1;0;a, b".
            EXPECT_EQ(History(), QStringList{*c.posted + QStringLiteral(";1240")});
            EXPECT_EQ(ReadTextLines(journal.OutgoingQueue()), QStringList{*c.posted});
            EXPECT_EQ(state.MsgCount, 8);
            EXPECT_TRUE(form.input.isEmpty());
        } else {
            // Nothing sent, nothing changed: the input line keeps its text.
            EXPECT_FALSE(FileExists(journal.HistoryFile()));
            EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
            EXPECT_EQ(state.MsgCount, 7);
            EXPECT_EQ(form.input, QString::fromUtf8(c.input));
        }
        EXPECT_EQ(events, expected);
        // Only a contact sent in the log-fields style goes to the ADIF log.
        EXPECT_EQ(FileExists(journal.AdifLogFile()), c.posted && c.style == 1 && c.target == 2);
        // Sending leaves the operator's choice of target as it was.
        EXPECT_EQ(state.InputTarget, c.target);
    }
}

// The order is proved by the view's hook, which counts the ADIF lines while the built line is
// being shown.
TEST_F(SendTest, LogFieldsStyleWritesTheAdifRecordBeforePostingTheBuiltLine) {
    TypeContactInLogFields(false);
    // Band text and index are set together because the two outputs name the band differently: "902
    // MHz" in the posted line, "33CM" in the ADIF record.
    form.fields.band = QStringLiteral("902 MHz");
    form.fields.bandIndex = 5;
    form.fields.qsoInfo = QStringLiteral("ms");

    composer.Send(form);

    // Seven lines are the six of the header and one record.
    EXPECT_EQ(adifLinesAtShow, 7) << "the ADIF record was not complete when the line was posted";
    const QStringList adif = ReadTextLines(journal.AdifLogFile());
    ASSERT_EQ(adif.size(), 7);
    EXPECT_EQ(adif.mid(0, 6), AdifHeaderLines());
    // The ADIF record carries the input line (month and day), not the built line.
    EXPECT_EQ(adif[6], AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), form.fields, state));
    // The comparison above builds its expected line with AdifRecordLine itself. This literal start
    // checks band and date without that function: "2024" and "0115" give 20240115.
    EXPECT_TRUE(adif[6].startsWith(QStringLiteral("<BAND:4>33CM<QSO_DATE:8>20240115<")));
    EXPECT_EQ(History(),
              QStringList{QStringLiteral("1;2;0;0115 1234-1240 XX9ABC 59 57 SSB 902 MHz JO01AB ms;1240")});
}

TEST_F(SendTest, AutoConnectTriesFirstAndAFailedConnectPostsOffline) {
    state.InputTarget = 1;
    state.AutoConnect = 1;
    form.input = QStringLiteral("QRV on 144");

    composer.Send(form);

    // Green before the log-in, red when it is refused; the record waits in the queue, flagged 0.
    const Events expected{QStringLiteral("green"), QStringLiteral("red"),
                          QStringLiteral("show 1;1;0;QRV on 144;1240"), QStringLiteral("clear")};
    EXPECT_EQ(events, expected);
    // The refused log-in does not stop Send; it goes on to post with the flag at 0.
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(ReadTextLines(journal.OutgoingQueue()), QStringList{QStringLiteral("1;1;0;QRV on 144")});
}

TEST_F(SendTest, NoConnectAttemptWithoutAutoConnectOrWhenConnected) {
    state.InputTarget = 1;
    state.AutoConnect = 0;
    form.input = QStringLiteral("offline");
    composer.Send(form);
    // The absence of "green" is the proof that no log-in was tried.
    EXPECT_EQ(events, (Events{QStringLiteral("show 1;1;0;offline;1240"), QStringLiteral("clear")}));

    // Already connected: Send posts at once with flag 1 (a connect attempt first would have
    // failed and turned the flag to 0). The upload that follows fails on the closed port.
    events.clear();
    state.AutoConnect = 1;
    state.Connected = 1;
    form.input = QStringLiteral("online");
    composer.Send(form);
    ASSERT_FALSE(events.empty());
    // Only the first and last events are fixed, since the failing upload may add its own between
    // them.
    EXPECT_EQ(events.front(), QStringLiteral("show 1;1;1;online;1240"));
    EXPECT_EQ(events.back(), QStringLiteral("clear"));
}

// With auto-connect on, a "green" in the list would show that the connection was tried before the
// operator had answered.
TEST_F(SendTest, CancelChangesNothingAndDoesNotConnect) {
    TypeContactInLogFields(true);
    state.AutoConnect = 1;
    form.answerYes = false;

    composer.Send(form);

    EXPECT_EQ(events, Events{QStringLiteral("ask")});
    EXPECT_EQ(state.Connected, 0);
    EXPECT_EQ(state.MsgCount, 7);
    EXPECT_EQ(form.input, QStringLiteral("0115"));
    EXPECT_EQ(Entries(), QStringList{});
}

TEST_F(SendTest, AdifLogThatCannotBeWrittenAbandonsSend) {
    // A directory in the log's place makes opening it as a file fail, which needs no change of
    // permissions.
    ASSERT_TRUE(QDir().mkdir(journal.AdifLogFile()));
    TypeContactInLogFields(false);

    EXPECT_THROW(composer.Send(form), VaktoError);

    EXPECT_TRUE(events.empty());  // nothing shown, nothing cleared
    EXPECT_FALSE(FileExists(journal.HistoryFile()));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(state.MsgCount, 7);
    EXPECT_EQ(form.input, QStringLiteral("0115"));
}

// Here the ADIF step succeeds and the posting step fails. Nothing is queued for a record the
// history could not take, and the count stays at 7.
TEST_F(SendTest, JournalFailureKeepsTheInputAndTheAdifRecordStays) {
    ASSERT_TRUE(QDir().mkdir(journal.HistoryFile()));
    TypeContactInLogFields(false);

    EXPECT_THROW(composer.Send(form), VaktoError);

    EXPECT_TRUE(events.empty());
    EXPECT_EQ(form.input, QStringLiteral("0115"));
    EXPECT_FALSE(FileExists(journal.OutgoingQueue()));
    EXPECT_EQ(state.MsgCount, 7);
    // The contact is in the ADIF log already; a later failure does not take it back.
    ASSERT_TRUE(FileExists(journal.AdifLogFile()));
    EXPECT_EQ(ReadTextLines(journal.AdifLogFile()).size(), 7);
}

// --- Contacts logged by other programs --------------------------------------------------------

namespace {

// The values are chosen to show conversions. Call and locator are in lower case but come out in
// capitals. 23:58:30 and 23:59:59 become 2358 and 2359, cut and not rounded. The date lies in the
// year before the fixed clock's, so a year taken from the clock would show. Mode and submode
// differ, and the posted line uses Q65 while the ADIF MODE says MFSK.
LoggedContact ExampleLoggedContact() {
    LoggedContact c;
    c.call = QStringLiteral("xx9abc");
    c.date = QDate(2023, 12, 31);
    c.timeOn = QTime(23, 58, 30);
    c.timeOff = QTime(23, 59, 59);
    c.band = QStringLiteral("2M");
    c.frequencyHz = 144174000;
    c.mode = QStringLiteral("MFSK");
    c.submode = QStringLiteral("Q65");
    c.sentReport = QStringLiteral("-15");
    c.receivedReport = QStringLiteral("-12");
    c.locator = QStringLiteral("jo01ab");
    c.comment = QStringLiteral("moon,bounce");
    return c;
}

}  // namespace

TEST_F(SendTest, ContactIsPostedAsTypedInTheLogFieldsStyleLeavingTheInputAlone) {
    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        DeleteFileIfExists(journal.HistoryFile());
        DeleteFileIfExists(journal.OutgoingQueue());
        DeleteFileIfExists(journal.AdifLogFile());
        events.clear();
        // A Composer refuses a contact it has already posted, and both rounds post the same one,
        // so each round needs its own.
        Composer fresh{state, journal, poster, connection, indicator};
        // The operator is half-way through typing a blog line in free input.
        state.InputTarget = 1;
        state.LogStyle = 0;
        state.CNCCheck = check;
        state.MsgCount = 7;
        form.input = QStringLiteral("QRV on");

        ASSERT_TRUE(fresh.PostContact(ExampleLoggedContact()));

        // The contact's own date (not today's), no question, and the C mark when the check is on.
        const QString expectedLine =
            QStringLiteral("1231 2358-2359 XX9ABC -15 -12 Q65 144 MHz JO01AB moon,bounce") +
            (check ? QStringLiteral(" C") : QString());
        // A single event: no "ask" even with the check on, and no "clear", because the input line
        // belongs to the operator.
        EXPECT_EQ(events, (Events{QStringLiteral("show 1;2;0;") + expectedLine + QStringLiteral(";1240")}));
        EXPECT_EQ(History(), QStringList{QStringLiteral("1;2;0;") + expectedLine + QStringLiteral(";1240")});
        EXPECT_EQ(ReadTextLines(journal.OutgoingQueue()), QStringList{QStringLiteral("1;2;0;") + expectedLine});
        EXPECT_EQ(state.MsgCount, 8);
        EXPECT_EQ(adifLinesAtShow, 7);
        const QStringList adif = ReadTextLines(journal.AdifLogFile());
        ASSERT_EQ(adif.size(), 7);
        // The number after each field name is the length of its value, as in CALL:6 for XX9ABC and
        // FREQ:7 for 144.174. Both must change together if the example does.
        EXPECT_EQ(adif[6], QStringLiteral(
                               "<BAND:2>2M<QSO_DATE:8>20231231<TIME_ON:4>2358<TIME_OFF:4>2359<CALL:6>XX9ABC"
                               "<RST_SENT:3>-15<RST_RCVD:3>-12<MODE:4>MFSK<GRIDSQUARE:6>JO01AB"
                               "<NOTES:11>moon,bounce<COMMENT:11>moon,bounce<STATION_CALLSIGN:0>"
                               "<MY_GRIDSQUARE:6>KP20LE<ADIF_STUPIDITY:57>ADIF is the ultra incomplete, "
                               "inconsistent and incoherent<FREQ:7>144.174<SUBMODE:3>Q65<EOR>"));
        EXPECT_EQ(form.input, QStringLiteral("QRV on"));
        EXPECT_EQ(state.InputTarget, 1);
        EXPECT_EQ(state.LogStyle, 0);
    }
}

// The changes to the contact add up from step to step, so each later call differs from the one
// posted before it in just one part of the key.
TEST_F(SendTest, ContactIsPostedOncePerCallDateStartAndBand) {
    LoggedContact c = ExampleLoggedContact();
    EXPECT_TRUE(composer.PostContact(c));
    c.timeOn = QTime(23, 58, 0);     // the same minute, another program's rounding
    c.comment = QStringLiteral("x");  // other values do not matter
    c.call = QStringLiteral("XX9ABC");
    // A repeat is reported by false, not by an exception, and leaves both history and ADIF log as
    // they were.
    EXPECT_FALSE(composer.PostContact(c));
    EXPECT_EQ(History().size(), 1);
    EXPECT_EQ(ReadTextLines(journal.AdifLogFile()).size(), 7);

    c.band = QStringLiteral("70CM");
    EXPECT_TRUE(composer.PostContact(c));
    c.timeOn = QTime(23, 59);
    EXPECT_TRUE(composer.PostContact(c));
    // 31 December becomes 1 January 2024; call, start and band stay the same, so the date alone
    // makes this a new contact.
    c.date = c.date.addDays(1);
    EXPECT_TRUE(composer.PostContact(c));
    EXPECT_EQ(History().size(), 4);
    // Four contacts were posted from a count of 7; the refused repeat did not raise it.
    EXPECT_EQ(state.MsgCount, 11);
}

TEST_F(SendTest, ContactTakesTheAutoConnectStep) {
    state.AutoConnect = 1;
    ASSERT_TRUE(composer.PostContact(ExampleLoggedContact()));
    // Log-in tried, log-in refused, record shown. A fourth event would mean the form was asked or
    // cleared.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], QStringLiteral("green"));
    EXPECT_EQ(events[1], QStringLiteral("red"));
    EXPECT_TRUE(events[2].startsWith(QStringLiteral("show 1;2;0;1231 2358-2359 XX9ABC")));
}

// A contact may count as posted only once it has been logged. If it were remembered before the
// ADIF write, the repeat would be refused and the contact lost.
TEST_F(SendTest, ContactThatCouldNotBeLoggedIsTakenAgainLater) {
    ASSERT_TRUE(QDir().mkdir(journal.AdifLogFile()));
    EXPECT_THROW(composer.PostContact(ExampleLoggedContact()), VaktoError);
    EXPECT_FALSE(FileExists(journal.HistoryFile()));
    ASSERT_TRUE(QDir().rmdir(journal.AdifLogFile()));
    // The repeat (type 12 after type 5) posts it now.
    EXPECT_TRUE(composer.PostContact(ExampleLoggedContact()));
    EXPECT_EQ(History().size(), 1);
}
