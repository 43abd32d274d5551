#include "intake/ContactDatagram.h"

#include "adif/Bands.h"
#include "ContactSender.h"
#include "ReadContact.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"
#include "station/ContactEntry.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <ctime>

using namespace vakto;
using namespace contactsender;

namespace {

// A datagram's 4-byte big-endian word at an offset replaced.
QByteArray WithWord(QByteArray d, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) d[at + i] = char(value >> (24 - 8 * i));
    return d;
}

}  // namespace

TEST(ContactDatagram, QsoLoggedOfBothSchemas) {
    for (quint32 schema : {2u, 3u}) {
        SCOPED_TRACE(schema);
        QsoLogged q;
        q.comments = QStringLiteral("ms\r\nburst");  // line breaks from another program become blanks
        q.propagationMode = schema == 3;            // appended fields are left unread
        const LoggedContact c = ReadContact(QsoLoggedDatagram(q, schema));
        EXPECT_EQ(c.call, QStringLiteral("XX9ABC"));
        EXPECT_EQ(c.date, QDate(2024, 1, 15));
        EXPECT_EQ(c.timeOn, QTime(12, 34, 10));
        EXPECT_EQ(c.timeOff, QTime(12, 40, 5));
        EXPECT_EQ(c.band, QStringLiteral("2M"));
        EXPECT_EQ(c.frequencyHz, 144174000u);
        EXPECT_EQ(c.mode, QStringLiteral("MSK144"));
        EXPECT_EQ(c.submode, QString());
        EXPECT_EQ(c.sentReport, QStringLiteral("+05"));
        EXPECT_EQ(c.receivedReport, QStringLiteral("-03"));
        EXPECT_EQ(c.locator, QStringLiteral("JO01AB"));
        EXPECT_EQ(c.comment, QStringLiteral("ms  burst"));
    }
}

TEST(ContactDatagram, QsoLoggedTimesAreTakenInUtc) {
    QsoLogged q;
    q.timeOn = QDateTime(QDate(2024, 1, 16), QTime(1, 4, 0), Qt::OffsetFromUTC, 3600);  // time spec 2
    q.timeOff = QDateTime(QDate(2024, 1, 16), QTime(1, 9, 0), Qt::OffsetFromUTC, 3600);
    const LoggedContact c = ReadContact(QsoLoggedDatagram(q));
    EXPECT_EQ(c.date, QDate(2024, 1, 16));
    EXPECT_EQ(c.timeOn, QTime(0, 4));
    EXPECT_EQ(c.timeOff, QTime(0, 9));

    // A null start (older programs) falls back to the end time.
    q = QsoLogged{};
    q.timeOn = QDateTime();
    const LoggedContact fallback = ReadContact(QsoLoggedDatagram(q));
    EXPECT_EQ(fallback.timeOn, QTime(12, 40, 5));
}

TEST(ContactDatagram, LoggedAdifOfBothSchemas) {
    for (quint32 schema : {2u, 3u}) {
        SCOPED_TRACE(schema);
        const LoggedContact c = ReadContact(LoggedAdifDatagram(WsjtxAdif(), schema));
        EXPECT_EQ(c.call, QStringLiteral("XX9ABC"));
        EXPECT_EQ(c.date, QDate(2024, 1, 15));
        EXPECT_EQ(c.timeOn, QTime(12, 34, 10));
        EXPECT_EQ(c.timeOff, QTime(12, 40, 5));
        EXPECT_EQ(c.band, QStringLiteral("2M"));
        EXPECT_EQ(c.frequencyHz, 144170000u);
        EXPECT_EQ(c.mode, QStringLiteral("MFSK"));
        EXPECT_EQ(c.submode, QStringLiteral("Q65"));
        EXPECT_EQ(c.sentReport, QStringLiteral("-15"));
        EXPECT_EQ(c.receivedReport, QStringLiteral("-12"));
        EXPECT_EQ(c.locator, QStringLiteral("JO01"));
        EXPECT_EQ(c.comment, QStringLiteral("tnx"));
    }
    // Four-digit times, upper-case names with a type, and the band from FREQ alone.
    const LoggedContact hhmm = ReadContact(LoggedAdifDatagram(QStringLiteral(
        "<CALL:5:S>yy2zz<QSO_DATE:8:D>20231231<TIME_ON:4>2359<FREQ:6>50.313<MODE:3>FT8<EOR>")));
    EXPECT_EQ(hhmm.call, QStringLiteral("YY2ZZ"));
    EXPECT_EQ(hhmm.timeOn, QTime(23, 59));
    EXPECT_EQ(hhmm.band, QStringLiteral("6M"));
    EXPECT_EQ(hhmm.frequencyHz, 50313000u);
}

TEST(ContactDatagram, ContactInfoOfN1mm) {
    const LoggedContact c = ReadContact(ContactInfoDatagram());
    EXPECT_EQ(c.call, QStringLiteral("YY2ZZ"));
    EXPECT_EQ(c.date, QDate(2024, 1, 15));
    EXPECT_EQ(c.timeOn, QTime(12, 36, 56));
    EXPECT_FALSE(c.timeOff.isValid());
    EXPECT_EQ(c.band, QStringLiteral("70CM"));
    EXPECT_EQ(c.frequencyHz, 432174000u);  // units of 10 Hz
    EXPECT_EQ(c.mode, QStringLiteral("CW"));
    EXPECT_EQ(c.sentReport, QStringLiteral("599"));
    EXPECT_EQ(c.receivedReport, QStringLiteral("579"));
    EXPECT_EQ(c.locator, QStringLiteral("KO02"));
    EXPECT_EQ(c.comment, QStringLiteral("EME"));

    // Band from the band element alone, and from the frequency when the band is missing.
    EXPECT_EQ(ReadContact("<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp>"
                          "<band>1296</band></contactinfo>").band,
              QStringLiteral("23CM"));
    EXPECT_EQ(ReadContact("<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp>"
                          "<rxfreq>5031300</rxfreq></contactinfo>").band,
              QStringLiteral("6M"));

    // Call and locator are upper-cased as typed ones are: the letters a to z only, so that every
    // other character keeps its one Windows-1252 byte in the log line and the ADIF log.
    const LoggedContact lower = ReadContact("<contactinfo><call>sv5/dl1\xc3\xa4\xc3\x9f/p</call>"
                                            "<timestamp>2024-01-15 00:00:00</timestamp>"
                                            "<gridsquare>ko02\xc2\xb5</gridsquare></contactinfo>");
    EXPECT_EQ(lower.call, QStringLiteral("SV5/DL1\u00e4\u00df/P"));
    EXPECT_EQ(lower.locator, QStringLiteral("KO02\u00b5"));
}

TEST(ContactDatagram, N1mmTimestampsAreUtcWhateverTheLocalZone) {
    // The hour a local clock skips when summer time begins is a time like any other in UTC.
    const QByteArray savedZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    const auto read = [](const char* stamp) {
        return ReadContactDatagram(ContactInfoDatagram(QStringLiteral("DL1ABC"), QString::fromLatin1(stamp)));
    };
    const DatagramReading skipped = read("2026-03-29 02:30:00");
    const DatagramReading wrong = read("2026-03-29T02:30:00");
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    ::tzset();
    ASSERT_EQ(skipped.kind, DatagramKind::Contact) << skipped.reason.toStdString();
    EXPECT_EQ(skipped.contact->date, QDate(2026, 3, 29));
    EXPECT_EQ(skipped.contact->timeOn, QTime(2, 30));
    EXPECT_EQ(wrong.kind, DatagramKind::Malformed);
}

TEST(ContactDatagram, OtherMessagesAreIgnored) {
    const QByteArray ignored[] = {
        HeartbeatDatagram(2),
        HeartbeatDatagram(3),
        Message(2, 1, [](QDataStream& out) { out << quint64(144174000); }),  // status
        Message(3, 2, [](QDataStream& out) { out << true; }),                // decode
        Message(2, 6, [](QDataStream&) {}),                                  // close
        Message(2, 99, [](QDataStream&) {}),                                 // unknown type
        WithWord(QsoLoggedDatagram(QsoLogged{}), 4, 1),                      // schema 1
        "<?xml version=\"1.0\"?><RadioInfo><Freq>14400000</Freq></RadioInfo>",
        "<spot><dxcall>A1A</dxcall></spot>",
        "<contactinfos><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp></contactinfos>",
    };
    for (const QByteArray& d : ignored) {
        const DatagramReading r = ReadContactDatagram(d);
        EXPECT_EQ(r.kind, DatagramKind::Ignored) << d.toHex().left(80).toStdString();
        EXPECT_FALSE(r.contact.has_value());
    }
}

TEST(ContactDatagram, MalformedInputNeverGivesAContact) {
    struct Case {
        const char* name;
        QByteArray datagram;
    };
    QsoLogged noCall;
    noCall.call = QString();
    QsoLogged noTime;
    noTime.timeOn = QDateTime();
    noTime.timeOff = QDateTime();
    QByteArray zoneSpec = QsoLoggedDatagram(QsoLogged{});
    // The time off's spec byte (after magic, schema, type, id "WSJT-X", Julian day, ms): 3 is a
    // time zone, whose further fields are not read.
    const qsizetype specAt = 4 + 4 + 4 + 4 + 6 + 8 + 4;
    ASSERT_EQ(zoneSpec[specAt], char(1));
    zoneSpec[specAt] = char(3);

    QByteArray big = Message(2, 12, [](QDataStream& out) { out << QByteArray(65536 - 40, '<'); });
    QByteArray noise(65536, Qt::Uninitialized);
    QRandomGenerator rng(12);
    for (char& b : noise) b = char(rng.bounded(256));
    QByteArray magicNoise = noise;
    magicNoise.replace(0, 4, QByteArray::fromHex("adbccbda"));

    const Case cases[] = {
        {"empty", QByteArray()},
        {"wrong magic", WithWord(QsoLoggedDatagram(QsoLogged{}), 0, 0xadbccbdb)},
        {"id length past the end", WithWord(QsoLoggedDatagram(QsoLogged{}), 12, 0x7fffffff)},
        {"ADIF length past the end", WithWord(LoggedAdifDatagram(WsjtxAdif()), 22, 100000)},
        {"ADIF length 0xfffffffe", WithWord(LoggedAdifDatagram(WsjtxAdif()), 22, 0xfffffffe)},
        {"QSO Logged without a call", QsoLoggedDatagram(noCall)},
        {"QSO Logged without times", QsoLoggedDatagram(noTime)},
        {"time zone spec", zoneSpec},
        {"ADIF without a record", LoggedAdifDatagram(QStringLiteral("<adif_ver:5>3.1.0<EOH>"))},
        {"ADIF field length past the end", LoggedAdifDatagram(QStringLiteral("<call:60>XX9ABC<qso_date:8>20240115<EOR>"))},
        {"ADIF without a time", LoggedAdifDatagram(QStringLiteral("<call:3>A1A<qso_date:8>20240115<EOR>"))},
        {"ADIF date not a date", LoggedAdifDatagram(QStringLiteral("<call:3>A1A<qso_date:8>20241315<time_on:4>1200<EOR>"))},
        {"64 KiB of ADIF brackets", big},
        {"64 KiB of noise", noise},
        {"64 KiB of noise after the magic", magicNoise},
        {"XML not closed", "<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp>"},
        {"XML without a call", "<contactinfo><timestamp>2024-01-15 00:00:00</timestamp><band>144</band></contactinfo>"},
        {"XML without a timestamp", "<contactinfo><call>A1A</call><band>144</band></contactinfo>"},
        {"XML with a bad timestamp", "<contactinfo><call>A1A</call><timestamp>yesterday</timestamp></contactinfo>"},
        {"XML of unknown elements only", "<contactinfo><foo>1</foo><bar><baz/></bar></contactinfo>"},
        {"XML entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
         "<contactinfo><call>&d;&d;&d;&d;&d;&d;&d;&d;&d;</call><timestamp>2024-01-15 00:00:00</timestamp></contactinfo>"},
        {"not XML", "<<<>>>"},
        {"text", "hello"},
    };
    for (const Case& c : cases) {
        const DatagramReading r = ReadContactDatagram(c.datagram);
        EXPECT_FALSE(r.contact.has_value()) << c.name;
        EXPECT_NE(r.kind, DatagramKind::Contact) << c.name;
    }
}

TEST(ContactDatagram, EveryTruncationOfAValidDatagramIsDropped) {
    const QByteArray valid[] = {
        QsoLoggedDatagram(QsoLogged{}, 2),
        QsoLoggedDatagram(QsoLogged{}, 3),
        LoggedAdifDatagram(WsjtxAdif(), 2),
        LoggedAdifDatagram(WsjtxAdif(), 3),
        ContactInfoDatagram(),
    };
    for (const QByteArray& datagram : valid) {
        ASSERT_EQ(ReadContactDatagram(datagram).kind, DatagramKind::Contact);
        for (qsizetype n = 0; n < datagram.size(); ++n) {
            const DatagramReading r = ReadContactDatagram(datagram.left(n));
            ASSERT_FALSE(r.contact.has_value()) << "cut at " << n << " of " << datagram.size();
        }
    }
}

TEST(AdifReader, ReadsRecordsAfterTheHeader) {
    const auto records = ReadAdifRecords(
        "Vakto <x:1>y\r\n<EOH>\r\n<Call:3>A1A<BAND:2:E>2m<EOR>\r\n<call:0><notes:5>a<b>c<eor><call:3>B2B");
    ASSERT_EQ(records.size(), 2);  // the last record has no <EOR>
    EXPECT_EQ(records[0].value(QStringLiteral("CALL")), QStringLiteral("A1A"));
    EXPECT_EQ(records[0].value(QStringLiteral("BAND")), QStringLiteral("2m"));
    EXPECT_FALSE(records[0].contains(QStringLiteral("X")));
    EXPECT_EQ(records[1].value(QStringLiteral("CALL")), QString());
    EXPECT_EQ(records[1].value(QStringLiteral("NOTES")), QStringLiteral("a<b>c"));
    // A length past the end ends the reading.
    EXPECT_TRUE(ReadAdifRecords("<call:9>A1A<eor>").isEmpty());
    EXPECT_TRUE(ReadAdifRecords("<call:-1>A1A<eor>").isEmpty());
}

TEST(ContactBands, FrequencyTextsAndTheBandList) {
    EXPECT_EQ(AdifBandOfFrequency(144174000), QStringLiteral("2M"));
    EXPECT_EQ(AdifBandOfFrequency(14074000), QStringLiteral("20M"));
    EXPECT_EQ(AdifBandOfFrequency(10368100000ull), QStringLiteral("3CM"));
    EXPECT_EQ(AdifBandOfFrequency(223500000), QStringLiteral("1.25M"));
    EXPECT_EQ(AdifBandOfFrequency(100000000), QString());  // between bands
    EXPECT_EQ(AdifBandOfFrequency(0), QString());
    for (int i = 0; i < 17; ++i) EXPECT_EQ(BandListIndex(AdifBandName(i)), i);
    EXPECT_EQ(BandListIndex(QStringLiteral("20M")), -1);
    EXPECT_EQ(BandListIndex(QStringLiteral("1MM")), 16);
    EXPECT_EQ(AdifBandOfFrequency(122250000000ull), QStringLiteral("2.5MM"));
    EXPECT_EQ(BandListItems().size(), 17);
    EXPECT_EQ(KnownAdifBand(QStringLiteral(" 70cm ")), QStringLiteral("70CM"));
    EXPECT_EQ(KnownAdifBand(QStringLiteral("2 m")), QString());

    struct Mhz { const char* text; quint64 hz; };
    const Mhz cases[] = {{"144.174", 144174000}, {"50", 50000000}, {"144.170000", 144170000},
                         {"10368.1234567", 10368123456ull}, {"", 0}, {"1e3", 0}, {"-50", 0},
                         {"12345678", 0}, {"144.17x", 0}, {".5", 0}};
    for (const Mhz& c : cases) EXPECT_EQ(HertzOfMegahertzText(QString::fromLatin1(c.text)), c.hz) << c.text;
    EXPECT_EQ(AdifMegahertz(144174000), QStringLiteral("144.174"));
    EXPECT_EQ(AdifMegahertz(50000000), QStringLiteral("50"));
    EXPECT_EQ(AdifMegahertz(1296000001), QStringLiteral("1296.000001"));
    EXPECT_EQ(AdifMegahertz(0), QString());
}

TEST(ContactEntry, TypedAsTheOperatorWouldAndTheSameContactHasOneKey) {
    const LoggedContact five = ReadContact(QsoLoggedDatagram(QsoLogged{}));
    const TypedContact typed = ContactAsTyped(five);
    EXPECT_EQ(typed.text, QStringLiteral("0115"));
    EXPECT_EQ(BuildLogLine(typed.text, typed.fields),
              QStringLiteral("0115 1234-1240 XX9ABC +05 -03 MSK144 144 MHz JO01AB "));
    EXPECT_EQ(WithCompleteMark(BuildLogLine(typed.text, typed.fields)),
              QStringLiteral("0115 1234-1240 XX9ABC +05 -03 MSK144 144 MHz JO01AB C"));
    EXPECT_EQ(WithCompleteMark(QStringLiteral("x y")), QStringLiteral("x y C"));

    const LoggedContact twelve = ReadContact(LoggedAdifDatagram(WsjtxAdif()));
    EXPECT_EQ(ContactKey(five), ContactKey(twelve));
    // The submode is what the operator would type as the mode.
    const TypedContact q65 = ContactAsTyped(twelve);
    EXPECT_EQ(BuildLogLine(q65.text, q65.fields),
              QStringLiteral("0115 1234-1240 XX9ABC -15 -12 Q65 144 MHz JO01 tnx"));

    // A band the list does not have shows its ADIF name; no band at all leaves the field empty.
    QsoLogged hf;
    hf.frequencyHz = 14074000;
    const TypedContact twenty = ContactAsTyped(ReadContact(QsoLoggedDatagram(hf)));
    EXPECT_EQ(twenty.fields.band, QStringLiteral("20M"));
    EXPECT_EQ(twenty.fields.bandIndex, -1);
    hf.frequencyHz = 0;
    EXPECT_EQ(ContactAsTyped(ReadContact(QsoLoggedDatagram(hf))).fields.band, QString());

    // A different start minute or band is another contact.
    QsoLogged later;
    later.timeOn = later.timeOn.addSecs(60);
    EXPECT_NE(ContactKey(ReadContact(QsoLoggedDatagram(later))), ContactKey(five));
    QsoLogged seventy;
    seventy.frequencyHz = 432174000;
    EXPECT_NE(ContactKey(ReadContact(QsoLoggedDatagram(seventy))), ContactKey(five));
}

TEST(ContactEntry, AdifRecordHasTheContactsOwnValuesWithFreqAndSubmode) {
    StationState station;
    station.Locator = QStringLiteral("KP20LE");
    // The station's call comes from the message while the station information gives none.
    EXPECT_EQ(AdifRecordLine(ContactAdifValues(ReadContact(LoggedAdifDatagram(WsjtxAdif()))), station),
              QStringLiteral("<BAND:2>2M<QSO_DATE:8>20240115<TIME_ON:4>1234<TIME_OFF:4>1240<CALL:6>XX9ABC"
                             "<RST_SENT:3>-15<RST_RCVD:3>-12<MODE:4>MFSK<GRIDSQUARE:4>JO01<NOTES:3>tnx"
                             "<COMMENT:3>tnx<STATION_CALLSIGN:5>XX1DX<MY_GRIDSQUARE:6>KP20LE<ADIF_STUPIDITY:57>"
                             "ADIF is the ultra incomplete, inconsistent and incoherent<FREQ:6>144.17"
                             "<SUBMODE:3>Q65<EOR>"));
    // N1MM gives no stop time and no submode; its operator and its id of the contact are kept.
    const QString n1mm = AdifRecordLine(ContactAdifValues(ReadContact(ContactInfoDatagram())), station);
    EXPECT_TRUE(n1mm.startsWith(QStringLiteral("<BAND:4>70CM<QSO_DATE:8>20240115<TIME_ON:4>1236<TIME_OFF:0>")));
    EXPECT_TRUE(n1mm.contains(QStringLiteral("<STATION_CALLSIGN:5>XX1DX<MY_GRIDSQUARE:6>KP20LE<")));
    EXPECT_TRUE(n1mm.endsWith(QStringLiteral("<FREQ:7>432.174<OPERATOR:5>XX1DX<APP_VAKTO_LOGGER_ID:6>a1b2c3<EOR>")))
        << n1mm.toStdString();
}

// --- What the programs send beyond the contact's core ----------------------------------------

namespace {

// A "Logged ADIF" text as WSJT-X 2.6 writes it: the bytes as given (Latin-1), lower-case names,
// a blank after each field, lengths counting bytes.
QByteArray WsjtxAdifBytes(const QList<QPair<QByteArray, QByteArray>>& fields) {
    QByteArray out = "\n<adif_ver:5>3.1.0 <programid:6>WSJT-X <EOH>\n";
    for (const auto& [name, value] : fields) out += '<' + name + ':' + QByteArray::number(value.size()) + '>' + value + ' ';
    return out + "<EOR>";
}

QByteArray LoggedAdifBytesDatagram(const QByteArray& adif, quint32 schema = 2) {
    return Message(schema, 12, [&](QDataStream& out) { out << adif; });
}

}  // namespace

TEST(ContactDatagram, LoggedAdifThatIsNotUtf8IsLatin1WithLengthsInBytes) {
    const QByteArray latin1 = WsjtxAdifBytes({{"call", "DL1ABC"},
                                              {"name", "Gr\xfc\xdf" "e"},  // 5 bytes in Latin-1
                                              {"qso_date", "20240115"},
                                              {"time_on", "123410"},
                                              {"comment", "sch\xf6n"},
                                              {"band", "2m"}});
    ASSERT_FALSE(QByteArrayView(latin1).isValidUtf8());
    const LoggedContact c = ReadContact(LoggedAdifBytesDatagram(latin1));
    EXPECT_EQ(c.name, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(c.comment, QStringLiteral("sch\u00f6n"));
    EXPECT_EQ(c.date, QDate(2024, 1, 15));  // the fields after the Latin-1 ones read right
    EXPECT_EQ(c.band, QStringLiteral("2M"));

    // Proper UTF-8 (7 bytes for the same name) is read as UTF-8.
    const QByteArray utf8 = WsjtxAdifBytes({{"call", "DL1ABC"},
                                            {"name", "Gr\xc3\xbc\xc3\x9f" "e"},
                                            {"qso_date", "20240115"},
                                            {"time_on", "1234"}});
    EXPECT_EQ(ReadContact(LoggedAdifBytesDatagram(utf8)).name, QStringLiteral("Gr\u00fc\u00dfe"));
    // The same from the text function.
    ASSERT_TRUE(ContactOfAdifBytes(latin1).has_value());
    EXPECT_EQ(ContactOfAdifBytes(latin1)->name, QStringLiteral("Gr\u00fc\u00dfe"));
}

TEST(ContactDatagram, QsoLoggedCarriesTheStationOperatorNamePowerAndEnd) {
    QsoLogged q;
    q.name = QStringLiteral("Gr\u00fc\u00dfe");
    q.power = QStringLiteral(" 500 ");
    q.operatorCall = QStringLiteral("xx2op");
    q.myCall = QStringLiteral("xx1dx/p");
    q.myGrid = QStringLiteral("kp20le");
    q.timeOn = QDateTime(QDate(2024, 1, 15), QTime(23, 58, 10, 456), Qt::UTC);
    q.timeOff = QDateTime(QDate(2024, 1, 16), QTime(0, 1, 5, 999), Qt::UTC);
    const LoggedContact c = ReadContact(QsoLoggedDatagram(q));
    EXPECT_EQ(c.name, QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(c.txPower, QStringLiteral("500"));
    EXPECT_EQ(c.operatorCall, QStringLiteral("XX2OP"));
    EXPECT_EQ(c.stationCall, QStringLiteral("XX1DX/P"));
    EXPECT_EQ(c.stationGrid, QStringLiteral("KP20LE"));
    EXPECT_EQ(c.timeOn, QTime(23, 58, 10));  // whole seconds, as the ADIF text has them
    EXPECT_EQ(c.timeOff, QTime(0, 1, 5));
    EXPECT_EQ(c.date, QDate(2024, 1, 15));
    EXPECT_EQ(c.dateOff, QDate(2024, 1, 16));
    EXPECT_EQ(c.propagationMode, QString());
    EXPECT_EQ(c.loggerId, QString());
}

TEST(ContactDatagram, QsoLoggedReadsAnAppendedPropagationModeAndNothingElse) {
    QsoLogged withMode;
    withMode.propagationMode = true;  // "MS"
    const QByteArray base = QsoLoggedDatagram(QsoLogged{});
    const QByteArray appended = QsoLoggedDatagram(withMode);
    const auto utf8Field = [](const QByteArray& text) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i) b[i] = char(text.size() >> (24 - 8 * i));
        return b + text;
    };
    struct Case {
        const char* name;
        QByteArray datagram;
        const char* propagation;
    };
    const Case cases[] = {
        {"nothing appended", base, ""},
        {"propagation mode", appended, "MS"},
        {"propagation mode and more fields", appended + utf8Field("later") + QByteArray(7, '\x01'), "MS"},
        {"lower case", base + utf8Field("eme"), "EME"},
        {"a cut-off field", base + QByteArray::fromHex("000000"), ""},
        {"a length past the end", base + QByteArray::fromHex("0000ffff") + "MS", ""},
        {"a null string", base + QByteArray::fromHex("ffffffff"), ""},
        {"not a propagation mode", base + utf8Field("<a lot of words>"), ""},
    };
    for (const Case& c : cases) {
        const DatagramReading r = ReadContactDatagram(c.datagram);
        ASSERT_EQ(r.kind, DatagramKind::Contact) << c.name;
        EXPECT_EQ(r.contact->call, QStringLiteral("XX9ABC")) << c.name;
        EXPECT_EQ(r.contact->propagationMode, QString::fromLatin1(c.propagation)) << c.name;
    }
}

TEST(ContactDatagram, LoggedAdifCarriesTheFieldsWsjtxWrites) {
    const QByteArray adif = WsjtxAdifBytes({{"call", "XX9ABC"},       {"mode", "MFSK"},
                                            {"submode", "FT4"},       {"qso_date", "20240115"},
                                            {"time_on", "235810"},    {"qso_date_off", "20240116"},
                                            {"time_off", "000105"},   {"band", "2m"},
                                            {"freq", "144.175500"},   {"tx_pwr", "500"},
                                            {"name", "Al"},           {"prop_mode", "ms"},
                                            {"operator", "xx2op"},    {"station_callsign", "XX1DX"},
                                            {"my_gridsquare", "KP20LE"}});
    const LoggedContact c = ReadContact(LoggedAdifBytesDatagram(adif));
    EXPECT_EQ(c.mode, QStringLiteral("MFSK"));
    EXPECT_EQ(c.submode, QStringLiteral("FT4"));
    EXPECT_EQ(c.dateOff, QDate(2024, 1, 16));
    EXPECT_EQ(c.timeOff, QTime(0, 1, 5));
    EXPECT_EQ(c.frequencyHz, 144175500u);
    EXPECT_EQ(c.txPower, QStringLiteral("500"));
    EXPECT_EQ(c.name, QStringLiteral("Al"));
    EXPECT_EQ(c.propagationMode, QStringLiteral("MS"));
    EXPECT_EQ(c.operatorCall, QStringLiteral("XX2OP"));
    EXPECT_EQ(c.stationCall, QStringLiteral("XX1DX"));
    EXPECT_EQ(c.stationGrid, QStringLiteral("KP20LE"));
    // A bad end date is no end date.
    const QByteArray badOff = WsjtxAdifBytes({{"call", "XX9ABC"}, {"qso_date", "20240115"}, {"time_on", "2358"},
                                              {"qso_date_off", "2024011"}});
    EXPECT_FALSE(ReadContact(LoggedAdifBytesDatagram(badOff)).dateOff.isValid());
}

TEST(ContactDatagram, ModesFollowAdif3FromEveryProgram) {
    struct Case {
        const char* name;
        QByteArray datagram;
        const char* mode;
        const char* submode;
    };
    QsoLogged ft4;
    ft4.mode = QStringLiteral("FT4");
    QsoLogged ft8;
    ft8.mode = QStringLiteral("ft8");
    const auto n1mm = [](const char* mode) {
        return QByteArray("<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp><mode>") + mode +
               "</mode></contactinfo>";
    };
    const Case cases[] = {
        {"type 5 FT4", QsoLoggedDatagram(ft4), "MFSK", "FT4"},
        {"type 5 FT8", QsoLoggedDatagram(ft8), "FT8", ""},
        {"type 12 Q65 split", LoggedAdifDatagram(WsjtxAdif()), "MFSK", "Q65"},
        {"type 12 FT4 alone",
         LoggedAdifDatagram(QStringLiteral("<call:3>A1A<qso_date:8>20240115<time_on:4>1200<mode:3>FT4<eor>")), "MFSK",
         "FT4"},
        {"N1MM USB", n1mm("USB"), "SSB", "USB"},
        {"N1MM LSB", n1mm("LSB"), "SSB", "LSB"},
        {"N1MM PSK31", n1mm("PSK31"), "PSK", "PSK31"},
        {"N1MM CW", n1mm("CW"), "CW", ""},
        {"N1MM RTTY", n1mm("RTTY"), "RTTY", ""},
        {"N1MM unknown", n1mm("Digi"), "DIGI", ""},
    };
    for (const Case& c : cases) {
        const LoggedContact contact = ReadContact(c.datagram);
        EXPECT_EQ(contact.mode, QString::fromLatin1(c.mode)) << c.name;
        EXPECT_EQ(contact.submode, QString::fromLatin1(c.submode)) << c.name;
    }
}

TEST(ContactDatagram, N1mmCarriesTheStationOperatorAndItsIdOfTheContact) {
    const LoggedContact c = ReadContact(ContactInfoDatagram());
    EXPECT_EQ(c.stationCall, QStringLiteral("XX1DX"));
    EXPECT_EQ(c.operatorCall, QStringLiteral("XX1DX"));
    EXPECT_EQ(c.loggerId, QStringLiteral("a1b2c3"));
    EXPECT_EQ(c.stationGrid, QString());
    // An id of more than 64 characters is no id.
    const LoggedContact longId = ReadContact("<contactinfo><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp><ID>" +
                                             QByteArray(65, 'a') + "</ID></contactinfo>");
    EXPECT_EQ(longId.loggerId, QString());
}

TEST(ContactDatagram, N1mmEditAndDeletion) {
    const QByteArray id = "0123456789abcdef0123456789ABCDEF";
    const QByteArray replace =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><contactreplace><app>N1MM</app>"
        "<timestamp>2024-01-15 12:36:56</timestamp><mycall>XX1DX</mycall><band>144</band>"
        "<rxfreq>14417400</rxfreq><txfreq>14417400</txfreq><operator>XX1DX</operator><mode>USB</mode>"
        "<call>yy2zz</call><snt>59</snt><rcv>57</rcv><gridsquare>KO02</gridsquare><comment>edited</comment>"
        "<oldcall>yy2z</oldcall><ID>" + id + "</ID></contactreplace>";
    const DatagramReading r = ReadContactDatagram(replace);
    ASSERT_EQ(r.kind, DatagramKind::ContactReplaced) << r.reason.toStdString();
    ASSERT_TRUE(r.contact.has_value());
    EXPECT_EQ(r.contact->call, QStringLiteral("YY2ZZ"));
    EXPECT_EQ(r.oldCall, QStringLiteral("YY2Z"));
    EXPECT_EQ(r.contact->loggerId, QString::fromLatin1(id));
    EXPECT_EQ(r.contact->date, QDate(2024, 1, 15));
    EXPECT_EQ(r.contact->timeOn, QTime(12, 36, 56));
    EXPECT_EQ(r.contact->band, QStringLiteral("2M"));
    EXPECT_EQ(r.contact->mode, QStringLiteral("SSB"));
    EXPECT_EQ(r.contact->submode, QStringLiteral("USB"));
    EXPECT_EQ(r.contact->comment, QStringLiteral("edited"));

    // Without an old call the call is the old one too.
    const DatagramReading same = ReadContactDatagram(
        "<contactreplace><call>A1A</call><timestamp>2024-01-15 00:00:00</timestamp></contactreplace>");
    ASSERT_EQ(same.kind, DatagramKind::ContactReplaced);
    EXPECT_EQ(same.oldCall, QStringLiteral("A1A"));

    const DatagramReading d = ReadContactDatagram(
        "<?xml version=\"1.0\"?><contactdelete><app>N1MM</app><timestamp>2024-01-15 12:36:56</timestamp>"
        "<call>yy2zz</call><band>144.0</band><mode>stale</mode><ID>" + id + "</ID></contactdelete>");
    ASSERT_EQ(d.kind, DatagramKind::ContactDeleted) << d.reason.toStdString();
    ASSERT_TRUE(d.contact.has_value());
    EXPECT_EQ(d.contact->call, QStringLiteral("YY2ZZ"));
    EXPECT_EQ(d.contact->date, QDate(2024, 1, 15));
    EXPECT_EQ(d.contact->timeOn, QTime(12, 36, 56));
    EXPECT_EQ(d.contact->band, QStringLiteral("2M"));
    EXPECT_EQ(d.contact->loggerId, QString::fromLatin1(id));
    EXPECT_EQ(d.contact->mode, QString());  // the rest is not read
    EXPECT_EQ(d.oldCall, QString());

    // Neither names a contact without a call and a time.
    for (const char* bad : {"<contactreplace><timestamp>2024-01-15 00:00:00</timestamp></contactreplace>",
                            "<contactdelete><call>A1A</call><ID>12</ID></contactdelete>",
                            "<contactdelete><call>A1A</call><timestamp>2024-01-15"}) {
        const DatagramReading r2 = ReadContactDatagram(bad);
        EXPECT_EQ(r2.kind, DatagramKind::Malformed) << bad;
        EXPECT_FALSE(r2.contact.has_value()) << bad;
    }
}

TEST(ContactDatagram, DXLogOwnFormIsKeyedByItsGuidWithTheLocatorFromTheExchange) {
    const DatagramReading r = ReadContactDatagram(DXLogDatagram(DXLogQso{}));
    ASSERT_EQ(r.kind, DatagramKind::Contact) << r.reason.toStdString();
    EXPECT_EQ(r.logger, ContactLogger::DXLog);
    const LoggedContact& c = *r.contact;
    EXPECT_EQ(c.call, QStringLiteral("DL1ABC"));
    EXPECT_EQ(c.date, QDate(2026, 12, 5));
    EXPECT_EQ(c.timeOn, QTime(14, 22, 31));
    EXPECT_EQ(c.band, QStringLiteral("2M"));
    EXPECT_EQ(c.frequencyHz, 144300000u);
    EXPECT_EQ(c.mode, QStringLiteral("SSB"));
    EXPECT_EQ(c.locator, QStringLiteral("JO62QM"));
    EXPECT_EQ(c.loggerId, QStringLiteral("6f1c2e9a4b7d4e2f9a0b1c2d3e4f5a6b"));
    EXPECT_EQ(c.operatorCall, QStringLiteral("XX1DX"));

    // Sent again with newqso False: an edit of that contact; X-QSO marking arrives the same way.
    DXLogQso edit;
    edit.call = QStringLiteral("DL1ABD");
    edit.newQso = false;
    const DatagramReading e = ReadContactDatagram(DXLogDatagram(edit));
    ASSERT_EQ(e.kind, DatagramKind::ContactReplaced) << e.reason.toStdString();
    EXPECT_EQ(e.contact->call, QStringLiteral("DL1ABD"));
    EXPECT_EQ(e.contact->loggerId, c.loggerId);
    edit.xqso = true;
    EXPECT_EQ(ReadContactDatagram(DXLogDatagram(edit)).kind, DatagramKind::ContactReplaced);

    // The locator only from a field that is one: AA00 or AA00aa, letters A to R then A to X.
    struct Case {
        const char* exch1;
        const char* exch2;
        const char* locator;
    };
    const Case cases[] = {
        {"017", "JO62QM", "JO62QM"}, {"017", "jo62qm", "JO62QM"}, {"017", "JO62", "JO62"},
        {"JO62QM", "017", "JO62QM"}, {"017", "JS62QM", ""},       {"017", "JO62QY", ""},
        {"017", "JO6", ""},          {"017", "JO62Q", ""},        {"017", "JO62QM12", ""},
        {"599", "", ""},             {"017", "RR99XX", "RR99XX"}, {"017", "AA00AA", "AA00AA"},
    };
    for (const Case& k : cases) {
        DXLogQso q;
        q.exch1 = QString::fromLatin1(k.exch1);
        q.exch2 = QString::fromLatin1(k.exch2);
        EXPECT_EQ(ReadContact(DXLogDatagram(q)).locator, QLatin1String(k.locator)) << k.exch1 << " " << k.exch2;
    }
    // A gridsquare, when there is one, is the locator.
    QByteArray withGrid = DXLogDatagram(DXLogQso{});
    withGrid.replace("<exch3></exch3>", "<gridsquare>JN58</gridsquare>");
    EXPECT_EQ(ReadContact(withGrid).locator, QStringLiteral("JN58"));
}

TEST(ContactDatagram, DXLogInN1mmFormWithACommaInTheBandAndALineBreakInAnElement) {
    struct Case {
        const char* band;
        const char* freq;
        const char* expected;
    };
    const Case cases[] = {
        {"1,8", "183600", "160M"}, {"144", "14405000", "2M"}, {"50,1", "0", "6M"}, {"1296", "0", "23CM"},
        {"0,0", "14405000", "2M"},  // no band in it: the frequency says it
    };
    for (const Case& k : cases) {
        const QByteArray d = DXLogN1mmFormDatagram(QStringLiteral("OK1XY"), QString::fromLatin1(k.band),
                                                   QString::fromLatin1(k.freq));
        ASSERT_TRUE(d.contains("\r\n599</CabrilloString>"));
        const DatagramReading r = ReadContactDatagram(d);
        ASSERT_EQ(r.kind, DatagramKind::Contact) << r.reason.toStdString();
        EXPECT_EQ(r.logger, ContactLogger::N1mm);
        EXPECT_EQ(r.contact->call, QStringLiteral("OK1XY"));
        EXPECT_EQ(r.contact->band, QLatin1String(k.expected)) << k.band;
        EXPECT_EQ(r.contact->loggerId, QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9"));
    }
}
