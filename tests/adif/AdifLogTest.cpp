/*
 * Checks how a contact becomes one ADIF record and how that record reaches the log file. The first
 * tests work on strings alone: a field with its byte count, the band names, the header lines and
 * the whole record line. The tests on the AdifFile fixture then append to a real file in a
 * temporary folder and compare bytes, since existing content must survive whatever its line ends
 * or encoding. Both halves share ExampleRecord, the line expected for ExampleContact() sent from
 * ExampleStation(). The file tests pass only month and day, so the expected year depends on the
 * fixture's clock.
 */
#include "TestClock.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"

#include "ExampleContact.h"
#include "adif/Bands.h"
#include "station/ContactEntry.h"

#include "common/AnsiText.h"

#include "common/UtcStamp.h"
#include "common/VaktoError.h"

#include "TempDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace vakto;

namespace {

// Each number is the length of the value after it, so a changed value needs its count changed too:
// XX9ABC is 6, the closing sentence 57. The text is pure ASCII, so its QString size equals its
// size in bytes, and it has no line end; the file tests add CR LF themselves.
const QString ExampleRecord = QStringLiteral(
    "<BAND:2>2M<QSO_DATE:8>20240115<TIME_ON:4>1234<TIME_OFF:4>1240<CALL:6>XX9ABC<RST_SENT:2>59"
    "<RST_RCVD:2>57<MODE:3>SSB<GRIDSQUARE:6>JO01AB<NOTES:0><COMMENT:0><STATION_CALLSIGN:0>"
    "<MY_GRIDSQUARE:6>KP20LE<ADIF_STUPIDITY:57>ADIF is the ultra incomplete, inconsistent and "
    "incoherent<EOR>");

// Only StationCall is set, not DecoratedCall, and that is why ExampleRecord expects an empty
// STATION_CALLSIGN.
StationState ExampleStation() {
    StationState s;
    s.StationCall = QStringLiteral("XX1DX");
    s.Locator = QStringLiteral("KP20LE");
    return s;
}

// Follows symbolic links, as stat() does. When stat() fails, the check marks the test as failed
// but does not stop it, and the zeroed struct makes the result 0.
ino_t Inode(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_ino;
}

// Runs in a fresh folder with the UTC clock fixed at 15 January 2024, 12:40.
class AdifFile : public InTempDir {
protected:
    void SetUp() override {
        InTempDir::SetUp();
    }
    void TearDown() override {
        InTempDir::TearDown();
    }
    // GoogleTest builds a new fixture for each test, so a test that moves this clock does not
    // change the time for the others. The year 2024 here turns the "0115" given to
    // AppendAdifRecord into 20240115.
    ProgramTestClock clock{QDateTime(QDate(2024, 1, 15), QTime(12, 40), Qt::UTC)};
};

}  // namespace

TEST(AdifField, LengthCountsWindows1252Bytes) {
    struct Case { QString value; QString field; };
    const Case cases[] = {
        {QString(), QStringLiteral("<X:0>")},
        {QStringLiteral("2M"), QStringLiteral("<X:2>2M")},
        {QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("<X:6>caf\u00e9 \u20ac")},  // one byte each
        {QStringLiteral("a\U0001F600b"), QStringLiteral("<X:3>a\U0001F600b")},          // emoji: one "?"
        {QString(12, u'x'), QStringLiteral("<X:12>") + QString(12, u'x')},
    };
    for (const Case& c : cases) EXPECT_EQ(AdifField(QStringLiteral("X"), c.value), c.field) << c.field.toStdString();
}

TEST(AdifBandName, MapsTheBandListIndexes) {
    // The stored indexes keep their bands; today's millimetre bands follow at the end.
    const char* expected[] = {"6M",  "4M",  "2M",  "1.25M",  "70CM", "33CM",  "23CM", "13CM", "9CM",
                              "6CM", "3CM", "1.25CM", "6MM", "4MM",  "2.5MM", "2MM",  "1MM"};
    // The position in the array is the band index, so a band put in the middle would shift the
    // meaning of every later index.
    for (int i = 0; i < 17; ++i) EXPECT_EQ(AdifBandName(i), QString::fromLatin1(expected[i])) << i;
    // Items 12 to 16 of the list must line up with the last five names above: 47 GHz with 6MM, up
    // to 241 GHz with 1MM.
    EXPECT_EQ(BandListItems().mid(12), QStringList({"47 GHz", "76 GHz", "122 GHz", "134 GHz", "241 GHz"}));
    // An index outside 0 to 16 gives an empty name instead of an error, and the record then
    // carries <BAND:0>.
    EXPECT_EQ(AdifBandName(-1), QString());
    EXPECT_EQ(AdifBandName(17), QString());
    // The smallest int, written as a subtraction because 2147483648 does not fit an int before the
    // minus sign applies.
    EXPECT_EQ(AdifBandName(-2147483647 - 1), QString());
}

TEST(AdifHeaderLines, SixLinesEndingWithEoh) {
    const QStringList header = AdifHeaderLines();
    // Stops the test on a wrong size, since the indexing below would otherwise run past the end of
    // the list.
    ASSERT_EQ(header.size(), 6);
    EXPECT_EQ(header[0], QStringLiteral("Vakto by QX7K, version ") + VersionText());
    EXPECT_EQ(header[1], QStringLiteral("Program home page: ") + WebSiteBase() + QStringLiteral("/qx7k/software/vakto"));
    EXPECT_EQ(header[2], QStringLiteral("Application home page: ") + WebSiteBase() + QStringLiteral("/dxp/dovaze"));
    EXPECT_EQ(header[3], QString());
    EXPECT_EQ(header[4], QStringLiteral("Those who initiated ADIF should have more insight into writing specifications."));
    EXPECT_EQ(header[5], QStringLiteral("<EOH>"));
    // The header lines join the base to paths that begin with a slash, so a slash at its end would
    // double it.
    EXPECT_FALSE(WebSiteBase().endsWith(u'/'));
}

TEST(AdifRecordLine, ExampleContact) {
    EXPECT_EQ(AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), ExampleContact(), ExampleStation()),
              ExampleRecord);
}

// Empty values keep their field with length 0, so the order and number of these fields do not
// depend on the input. Year and day are joined without padding or checking: "2025" and "123" give
// a QSO_DATE of length 7. The info text goes out twice, as NOTES and as COMMENT, and
// STATION_CALLSIGN comes from DecoratedCall.
TEST(AdifRecordLine, EveryFieldInOrderEvenWhenEmpty) {
    LogFields f;
    f.bandIndex = -1;
    f.qsoInfo = QStringLiteral("ms");
    StationState s;
    s.DecoratedCall = QStringLiteral("F/XX1DX/P");
    EXPECT_EQ(AdifRecordLine(QStringLiteral("2025"), QStringLiteral("123"), f, s),
              QStringLiteral("<BAND:0><QSO_DATE:7>2025123<TIME_ON:0><TIME_OFF:0><CALL:0><RST_SENT:0><RST_RCVD:0>"
                             "<MODE:0><GRIDSQUARE:0><NOTES:2>ms<COMMENT:2>ms<STATION_CALLSIGN:9>F/XX1DX/P"
                             "<MY_GRIDSQUARE:0><ADIF_STUPIDITY:57>ADIF is the ultra incomplete, inconsistent "
                             "and incoherent<EOR>"));

    LogFields band902 = ExampleContact();
    // Only the index changes here, which shows that BAND follows bandIndex: 5 gives 33CM.
    band902.bandIndex = 5;
    EXPECT_TRUE(AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), band902, StationState{})
                    .startsWith(QStringLiteral("<BAND:4>33CM<QSO_DATE:8>")));
}

TEST(AdifRecordLine, TodaysModesAndBandsFromTheLists) {
    // Modes that ADIF 3 names as variants of a family go as MODE MFSK with the item as SUBMODE
    // (after the fourteen fields); the others as MODE alone. A mode the operator typed stays as
    // typed. The published line keeps the item as chosen.
    struct Case {
        const char* mode;
        int bandIndex;
        const char* modeField;
        const char* submodeField;  // empty: no SUBMODE
        const char* bandField;
    };
    // FT4 on index 4, for instance, must give <BAND:4>70CM, then <MODE:4>MFSK in the usual place,
    // and <SUBMODE:3>FT4 just before <EOR>. The lower-case "ft4" stays a plain MODE, so the match
    // with the list's items is case-sensitive.
    const Case cases[] = {
        {"FT8", 2, "<MODE:3>FT8", "", "<BAND:2>2M"},
        {"FT4", 4, "<MODE:4>MFSK", "<SUBMODE:3>FT4", "<BAND:4>70CM"},
        {"MSK144", 0, "<MODE:6>MSK144", "", "<BAND:2>6M"},
        {"Q65", 13, "<MODE:4>MFSK", "<SUBMODE:3>Q65", "<BAND:3>4MM"},
        {"JT4", 14, "<MODE:3>JT4", "", "<BAND:5>2.5MM"},
        {"JT65", 15, "<MODE:4>JT65", "", "<BAND:3>2MM"},
        {"SSB", 16, "<MODE:3>SSB", "", "<BAND:3>1MM"},
        {"ft4", 2, "<MODE:3>ft4", "", "<BAND:2>2M"},  // typed, not chosen from the list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        LogFields f = ExampleContact();
        f.mode = QString::fromLatin1(c.mode);
        f.bandIndex = c.bandIndex;
        // The index and the text are set together because the two outputs use different ones: the
        // ADIF record takes its band from the index, while the published line prints this text.
        f.band = BandListItems().at(c.bandIndex);
        const QString line = AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), f, ExampleStation());
        EXPECT_TRUE(line.startsWith(QString::fromLatin1(c.bandField) + QStringLiteral("<QSO_DATE:8>"))) << line.toStdString();
        // The neighbours are part of the searched text, so the check covers the place of MODE
        // between RST_RCVD and GRIDSQUARE as well as its value.
        EXPECT_TRUE(line.contains(QStringLiteral("<RST_RCVD:2>57") + QString::fromLatin1(c.modeField) +
                                  QStringLiteral("<GRIDSQUARE:6>")))
            << line.toStdString();
        const QString submode = QString::fromLatin1(c.submodeField);
        if (submode.isEmpty())
            EXPECT_FALSE(line.contains(QStringLiteral("<SUBMODE:"))) << line.toStdString();
        else
            EXPECT_TRUE(line.endsWith(QStringLiteral("incoherent") + submode + QStringLiteral("<EOR>"))) << line.toStdString();
        // For FT4 this line must still say FT4, although the ADIF record of the same contact says
        // MFSK.
        EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), f),
                  QStringLiteral("0115 1234-1240 XX9ABC 59 57 %1 %2 JO01AB ").arg(f.mode, f.band));
    }
}

// The info text counts 6: three letters, a space, the euro sign and one "?" for the emoji.
// QString's own size would be 7, as the emoji takes two units there.
TEST(AdifRecordLine, NonAsciiValuesCountedInBytes) {
    LogFields f = ExampleContact();
    f.qsoInfo = QStringLiteral("\u00e9t\u00e9 \u20ac\U0001F600");  // 4 + 1 + 1 + 1 bytes
    const QString line = AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), f, ExampleStation());
    EXPECT_TRUE(line.contains(QStringLiteral("<NOTES:6>\u00e9t\u00e9 \u20ac\U0001F600<COMMENT:6>"))) << line.toStdString();
}

// CR and LF each become one space, so "a\r\nb" turns into "a  b" with two spaces and keeps its
// length of 4.
TEST(AdifRecordLine, LineBreakInAValueCannotSplitTheRecord) {
    LogFields f = ExampleContact();
    f.qsoInfo = QStringLiteral("a\r\nb");
    const QString line = AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), f, ExampleStation());
    EXPECT_FALSE(line.contains(u'\r'));
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_TRUE(line.contains(QStringLiteral("<NOTES:4>a  b<COMMENT:4>a  b<"))) << line.toStdString();
}

TEST_F(AdifFile, NewFileGetsTheHeaderThenTheRecord) {
    AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());
    // The header is spelled out here instead of being taken from AdifHeaderLines(), so a change to
    // the header text or its line ends shows up in the file's bytes.
    const QByteArray expected = "Vakto by QX7K, version " + VersionText().toLatin1() + "\r\n" +
                                "Program home page: " + WebSiteBase().toLatin1() + "/qx7k/software/vakto\r\n" +
                                "Application home page: " + WebSiteBase().toLatin1() + "/dxp/dovaze\r\n" +
                                "\r\n"
                                "Those who initiated ADIF should have more insight into writing specifications.\r\n"
                                "<EOH>\r\n" +
                                ExampleRecord.toLatin1() + "\r\n";
    EXPECT_EQ(ReadBytes(journal.AdifLogFile()), expected);

    // The next contact is appended below; the header is not repeated.
    LogFields second = ExampleContact();
    second.callsign = QStringLiteral("YY0ZZ");
    AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), second, ExampleStation());
    const QByteArray after = ReadBytes(journal.AdifLogFile());
    EXPECT_TRUE(after.startsWith(expected));
    // What follows the first record must begin directly with <BAND and hold a single CR LF, its
    // own. An extra line end before the record would fail both checks.
    const QByteArray added = after.mid(expected.size());
    EXPECT_TRUE(added.startsWith("<BAND:2>2M<QSO_DATE:8>20240115<TIME_ON:4>1234<TIME_OFF:4>1240<CALL:5>YY0ZZ<"));
    EXPECT_TRUE(added.endsWith("<EOR>\r\n"));
    EXPECT_EQ(added.count("\r\n"), 1);
}

// A header goes only into a file that did not exist; an empty one gets the bare record. Existing
// line ends are not converted, and CR LF is added first only when the last byte is neither CR nor
// LF: "a\rb\r\nc" gets it, "a\r" does not. Converting the LF inside the NOTES value to CR LF would
// make 23 bytes of its declared 22 and break that record for a reader.
TEST_F(AdifFile, ExistingFileKeepsEveryByteAndGetsTheRecordAppended) {
    struct Case { const char* name; QByteArray before; QByteArray kept; };
    const Case cases[] = {
        {"empty file: no header", "", ""},
        {"LF only", "head\n<EOH>\nold<EOR>\n", "head\n<EOH>\nold<EOR>\n"},
        {"lone CR and no final line end", "a\rb\r\nc", "a\rb\r\nc\r\n"},
        {"last line ends with a lone CR", "a\r", "a\r"},
        {"Windows-1252 bytes", "caf\xe9 \x80\r\n", "caf\xe9 \x80\r\n"},
        {"byte-order mark of an editor", "\xEF\xBB\xBFhead\r\n<EOH>\r\n", "\xEF\xBB\xBFhead\r\n<EOH>\r\n"},
        // Another program's record with a line break inside a value: its length stays right.
        {"line break inside a value", "<EOH>\n<CALL:3>A1A<NOTES:22>first line\nsecond line<EOR>\n",
         "<EOH>\n<CALL:3>A1A<NOTES:22>first line\nsecond line<EOR>\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(journal.AdifLogFile(), c.before);
        AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());
        const QByteArray after = ReadBytes(journal.AdifLogFile());
        EXPECT_EQ(after, c.kept + ExampleRecord.toLatin1() + "\r\n") << c.name;
    }
    // The other program's value reads back whole.
    const auto records = ReadAdifRecords(ReadBytes(journal.AdifLogFile()));
    // The file still holds the result of the last case, so the line-break case has to stay last in
    // the list. Its own record and the appended one make two.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].value(QStringLiteral("NOTES")), QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(records[1].value(QStringLiteral("CALL")), QStringLiteral("XX9ABC"));
}

TEST_F(AdifFile, AppendsToALongLogWithoutRewritingIt) {
    // 100,000 records as this program writes them.
    QByteArray log;
    for (const QString& line : AdifHeaderLines()) log += line.toLatin1() + "\r\n";
    LogFields f = ExampleContact();
    for (int i = 0; i < 100000; ++i) {
        // The callsign grows from XX0 to XX99999, so the records differ in length and in their
        // CALL count.
        f.callsign = QStringLiteral("XX%1").arg(i);
        log += AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), f, ExampleStation()).toLatin1() + "\r\n";
    }
    WriteBytes(journal.AdifLogFile(), log);
    const ino_t inode = Inode(journal.AdifLogFile());

    AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());

    const QByteArray after = ReadBytes(journal.AdifLogFile());
    // The 2 is the CR LF after the record. The log already ends with a line end, so nothing goes
    // in between. Checking the size first also keeps the later checks from running on a file of
    // the wrong length.
    ASSERT_EQ(after.size(), log.size() + ExampleRecord.size() + 2);
    EXPECT_TRUE(after.startsWith(log));
    EXPECT_EQ(after.mid(log.size()), ExampleRecord.toLatin1() + "\r\n");
    // The same file, not a new one renamed over it.
    EXPECT_EQ(Inode(journal.AdifLogFile()), inode);
}

TEST_F(AdifFile, AppendReadsNothingOfTheLogButItsEnd) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a sparse file of 64 GiB with truncate(), whose offset is 32 bits with MinGW";
#else
    // A log of 64 GiB (a hole of zero bytes after its header, which takes no room on the disk):
    // a contact that read or copied the log could not be written.
    QByteArray head;
    for (const QString& line : AdifHeaderLines()) head += line.toLatin1() + "\r\n";
    WriteBytes(journal.AdifLogFile(), head);
    // The cast comes before the shift because 64 << 30 overflows a 32-bit int.
    constexpr qint64 Huge = qint64(64) << 30;
    // truncate() extends the file here, and the added range reads as zero bytes. Where the system
    // refuses such a size, the test is skipped and not failed.
    if (::truncate(QFile::encodeName(journal.AdifLogFile()).constData(), Huge) != 0)
        GTEST_SKIP() << "no sparse file of 64 GiB here: " << std::strerror(errno);

    AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());

    // The last byte was no line break: CR LF, then the record.
    const QByteArray added = "\r\n" + ExampleRecord.toLatin1() + "\r\n";
    // Reads only small windows at both ends, since loading the file whole would need 64 GiB of
    // memory.
    QFile file(journal.AdifLogFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), Huge + added.size());
    // Starts four bytes before the old end, so the read shows that the zeros there are still in
    // place and that the addition begins exactly after them.
    ASSERT_TRUE(file.seek(Huge - 4));
    EXPECT_EQ(file.read(4 + added.size()), QByteArray(4, '\0') + added);
    ASSERT_TRUE(file.seek(0));
    EXPECT_EQ(file.read(head.size()), head);
#endif
}

TEST_F(AdifFile, RecordCarriesTheUtcYearAtTheMomentOfSending) {
    // 1 January 2025, 00:05 UTC: a contact of 31 December typed after midnight gets the new year.
    clock.Set(QDateTime(QDate(2025, 1, 1), QTime(0, 5), Qt::UTC));
    // The caller gives no year, so "1231" is joined to the clock's 2025 and not to the year in
    // which the contact took place.
    AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("1231"), ExampleContact(), ExampleStation());
    EXPECT_TRUE(ReadBytes(journal.AdifLogFile()).contains("<QSO_DATE:8>20251231<TIME_ON:"));
}

TEST_F(AdifFile, WriteFailureThrowsAndLeavesTheFileAlone) {
    // A directory in the file's place cannot be replaced (root ignores permissions, this does not).
    ASSERT_TRUE(QDir().mkdir(journal.AdifLogFile()));
    try {
        AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());
        // Reached only when the append returns normally; a failure that throws nothing fails the
        // test here.
        FAIL() << "no VaktoError";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(journal.AdifLogFile())) << e.message().toStdString();
        // The path alone would satisfy the check above, so the message must be more than 20
        // characters longer, which leaves room for a reason.
        EXPECT_GT(e.message().size(), journal.AdifLogFile().size() + 20) << "no reason given: " << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(journal.AdifLogFile()).isDir());
    EXPECT_TRUE(QDir(journal.AdifLogFile()).isEmpty());
    // No temporary file is left behind either.
    EXPECT_EQ(Entries(), QStringList{Journal::AdifLogName});
}

TEST_F(AdifFile, ATakeBackOfANewLogThroughALinkThatLedNowhereKeepsTheLink) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a POSIX symbolic link (::symlink); on Windows a symbolic link needs a privilege the tests do not have";
#else
    // The operator's link to a log shared with another program, made before that log exists.
    QDir().mkdir(path("shared"));
    // The target is relative, and the system resolves it against the folder that holds the link,
    // not against the working directory.
    ASSERT_EQ(::symlink("shared/log.adi", QFile::encodeName(journal.AdifLogFile()).constData()), 0);
    const AppendedLine appended =
        AppendAdifRecord(journal.AdifLogFile(), QStringLiteral("0115"), ExampleContact(), ExampleStation());
    // The append went through the link and created its target, header included, as for any log
    // that did not exist.
    EXPECT_TRUE(ReadBytes(path("shared/log.adi")).endsWith(ExampleRecord.toLatin1() + "\r\n"));
    // The value returned by the append tells TakeBackLine what to undo. As this append created the
    // log, the file goes as a whole instead of staying behind with only its header.
    TakeBackLine(appended);
    // isSymLink() looks at the link itself and is true even when its target is gone, so this check
    // and the next can both hold.
    EXPECT_TRUE(QFileInfo(journal.AdifLogFile()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("shared/log.adi")));
#endif
}
