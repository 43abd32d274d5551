// The ADIF record and the log line of a contact announced by a logging program.
#include "ExampleContact.h"
#include "adif/AdifLog.h"
#include "intake/ContactDatagram.h"
#include "station/ContactEntry.h"

#include "ContactSender.h"
#include "ReadContact.h"

#include <gtest/gtest.h>

using namespace vakto;
using namespace contactsender;

namespace {

// Feeds contacts through the conversion steps and compares the resulting text, mostly character
// for character. Datagram bytes become a LoggedContact in ReadContact; from there
// ContactAdifValues and AdifRecordLine give the ADIF record, while ContactAsTyped and BuildLogLine
// give the published line. Two tests start from datagrams, and the others fill a LoggedContact,
// AdifValues or LogFields by hand to pin down one step. The StationState handed to AdifRecordLine
// supplies the own call and locator, so each test decides whether those or the message's values
// appear.
const QString Stupidity =
    QStringLiteral("<ADIF_STUPIDITY:57>ADIF is the ultra incomplete, inconsistent and incoherent");

// One contact of WSJT-X 2.6.1 as its two messages carry it: type 5 with the mode the operator
// sees, UTF-8 and milliseconds; type 12 with ADIF's split of the mode, in Latin-1, lower-case
// names, seconds, the band's own name and FREQ with six decimals.
struct WsjtxPair {
    QByteArray qsoLogged;
    QByteArray loggedAdif;
};

// Builds both messages from one set of facts that is written out twice, once in q and once in
// fields. A value changed in one must be changed in the other, or the comparison of the two
// messages fails for no fault of the reader.
WsjtxPair WsjtxContact(const QString& seenMode, const QByteArray& adifMode, const QByteArray& adifSubmode) {
    QsoLogged q;
    q.call = QStringLiteral("XX9ABC");
    q.grid = QStringLiteral("JO01AB");
    // In Hz here and in MHz in the ADIF text: 144175500 and 144.175500 must both end up as FREQ
    // 144.1755, eight characters without the trailing zeros.
    q.frequencyHz = 144175500;
    q.mode = seenMode;
    q.sent = QStringLiteral("-05");
    q.received = QStringLiteral("+02");
    q.power = QStringLiteral("500");
    q.comments = QStringLiteral("tnx");
    q.name = QStringLiteral("Gr\u00fc\u00dfe");
    // The contact runs over midnight UTC, so its end date differs from its start date. The 456
    // milliseconds have no counterpart in time_on 235810, so the two start times compare equal
    // only if the reader drops them.
    q.timeOn = QDateTime(QDate(2024, 1, 15), QTime(23, 58, 10, 456), Qt::UTC);
    q.timeOff = QDateTime(QDate(2024, 1, 16), QTime(0, 1, 5, 17), Qt::UTC);
    q.operatorCall = QStringLiteral("XX2OP");
    q.myCall = QStringLiteral("XX1DX");
    q.myGrid = QStringLiteral("KP20LE");
    q.propagationMode = true;  // "MS"

    QList<QPair<QByteArray, QByteArray>> fields = {
        {"call", "XX9ABC"},       {"gridsquare", "JO01AB"},   {"mode", adifMode}};
    // Left out when empty, not sent with length 0, so that the reader also meets a message without
    // a submode.
    if (!adifSubmode.isEmpty()) fields.append({"submode", adifSubmode});
    // The literal of the name is broken before its last letter because e is a hexadecimal digit:
    // joined up, it would be taken into the \xdf escape.
    fields += {{"rst_sent", "-05"},        {"rst_rcvd", "+02"},        {"qso_date", "20240115"},
               {"time_on", "235810"},      {"qso_date_off", "20240116"}, {"time_off", "000105"},
               {"band", "2m"},             {"freq", "144.175500"},      {"station_callsign", "XX1DX"},
               {"my_gridsquare", "KP20LE"}, {"tx_pwr", "500"},          {"comment", "tnx"},
               {"name", "Gr\xfc\xdf" "e"}, {"operator", "XX2OP"},       {"prop_mode", "MS"}};
    QByteArray adif = "\n<adif_ver:5>3.1.0 <programid:6>WSJT-X <EOH>\n";
    // The length counts the bytes of the value alone, so the blank that follows lies outside it:
    // call gives "<call:6>XX9ABC ". The Latin-1 name counts 5, where UTF-8 would make it 7.
    for (const auto& [name, value] : fields) adif += '<' + name + ':' + QByteArray::number(value.size()) + '>' + value + ' ';
    adif += "<EOR>";
    // QDataStream writes a QByteArray as a 32-bit length and then its bytes, so the Latin-1 text
    // enters the message unconverted.
    return {QsoLoggedDatagram(q), Message(2, 12, [&](QDataStream& out) { out << adif; })};
}

// Takes the route of a typed contact: the input text and the log fields are derived first, then
// joined into one line.
QString LogLine(const LoggedContact& c) {
    const TypedContact typed = ContactAsTyped(c);
    return BuildLogLine(typed.text, typed.fields);
}

}  // namespace

TEST(ContactRecord, BothMessagesOfOneWsjtxContactGiveTheSameRecordAndLine) {
    struct Case {
        const char* seen;
        const char* mode;
        const char* submode;
    };
    // The first three modes are split into MFSK and a submode; the last three stand as modes of
    // their own and must give no SUBMODE.
    const Case cases[] = {
        {"FT4", "MFSK", "FT4"}, {"Q65", "MFSK", "Q65"},     {"FST4", "MFSK", "FST4"},
        {"FT8", "FT8", ""},     {"MSK144", "MSK144", ""}, {"JT65", "JT65", ""},
    };
    const StationState station;  // no station information: the messages' own
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seen);
        const WsjtxPair pair = WsjtxContact(QString::fromLatin1(c.seen), c.mode, c.submode);
        const LoggedContact five = ReadContact(pair.qsoLogged);
        const LoggedContact twelve = ReadContact(pair.loggedAdif);
        const QString record = AdifRecordLine(ContactAdifValues(five), station);
        // Agreement alone would miss a mistake made for both messages, so the record of the type 5
        // message is also compared with a literal further down.
        EXPECT_EQ(AdifRecordLine(ContactAdifValues(twelve), station), record);
        EXPECT_EQ(LogLine(twelve), LogLine(five));
        // The key is what identifies a repeat: if the two differed, a contact announced by both
        // messages would be posted twice.
        EXPECT_EQ(ContactKey(twelve), ContactKey(five));
        EXPECT_EQ(twelve.timeOn, five.timeOn);
        EXPECT_EQ(twelve.timeOff, five.timeOff);

        const QString modes = QStringLiteral("<MODE:%1>%2").arg(qstrlen(c.mode)).arg(QString::fromLatin1(c.mode));
        // FT4 gives "<SUBMODE:3>FT4"; an empty submode adds nothing at all, not a field of length
        // 0.
        const QString submode =
            qstrlen(c.submode) ? QStringLiteral("<SUBMODE:%1>%2").arg(qstrlen(c.submode)).arg(QString::fromLatin1(c.submode))
                               : QString();
        // Times are cut to the minute, not rounded: 23:58:10 gives 2358 and 00:01:05 gives 0001.
        // The comment goes into both NOTES and COMMENT, and NAME has length 5 because each
        // accented letter counts once.
        EXPECT_EQ(record,
                  QStringLiteral("<BAND:2>2M<QSO_DATE:8>20240115<TIME_ON:4>2358<TIME_OFF:4>0001<CALL:6>XX9ABC"
                                 "<RST_SENT:3>-05<RST_RCVD:3>+02") +
                      modes +
                      QStringLiteral("<GRIDSQUARE:6>JO01AB<NOTES:3>tnx<COMMENT:3>tnx<STATION_CALLSIGN:5>XX1DX"
                                     "<MY_GRIDSQUARE:6>KP20LE") +
                      Stupidity + QStringLiteral("<FREQ:8>144.1755") + submode +
                      QStringLiteral("<QSO_DATE_OFF:8>20240116<OPERATOR:5>XX2OP<NAME:5>Gr\u00fc\u00dfe"
                                     "<TX_PWR:3>500<PROP_MODE:2>MS<EOR>"));
        // The published line keeps the name the operator knows.
        EXPECT_EQ(LogLine(five), QStringLiteral("0115 2358-0001 XX9ABC -05 +02 %1 144 MHz JO01AB tnx")
                                     .arg(QString::fromLatin1(c.seen)));
    }
}

TEST(ContactRecord, TheStationInformationComesBeforeTheMessagesStation) {
    const LoggedContact c = ReadContact(WsjtxContact(QStringLiteral("FT8"), "FT8", "").qsoLogged);
    struct Case {
        const char* decoratedCall;
        const char* locator;
        const char* fields;
    };
    // Call and locator are chosen separately: with only the locator JN18 set, the call still comes
    // from the message.
    const Case cases[] = {
        {"", "", "<STATION_CALLSIGN:5>XX1DX<MY_GRIDSQUARE:6>KP20LE"},
        {"F/XX1DX/P", "", "<STATION_CALLSIGN:9>F/XX1DX/P<MY_GRIDSQUARE:6>KP20LE"},
        {"", "JN18", "<STATION_CALLSIGN:5>XX1DX<MY_GRIDSQUARE:4>JN18"},
        {"F/XX1DX/P", "JN18", "<STATION_CALLSIGN:9>F/XX1DX/P<MY_GRIDSQUARE:4>JN18"},
    };
    for (const Case& k : cases) {
        StationState s;
        s.DecoratedCall = QString::fromLatin1(k.decoratedCall);
        s.Locator = QString::fromLatin1(k.locator);
        const QString line = AdifRecordLine(ContactAdifValues(c), s);
        // The tag of the next field is part of the search, so the locator must end exactly there
        // and the order of the three fields is checked too.
        EXPECT_TRUE(line.contains(QString::fromLatin1(k.fields) + QStringLiteral("<ADIF_STUPIDITY:")))
            << k.decoratedCall << "/" << k.locator << ": " << line.toStdString();
    }
}

TEST(ContactRecord, EndDateOnlyWhenTheContactEndsOnAnotherDay) {
    LoggedContact c;
    c.call = QStringLiteral("A1A");
    c.date = QDate(2024, 1, 15);
    c.timeOn = QTime(23, 58);
    struct Case {
        QDate dateOff;
        const char* written;
    };
    // A null end date and one equal to the start date both give an empty value. The last case
    // crosses a year, so comparing the day of the month would not do.
    const Case cases[] = {
        {QDate(), ""},
        {QDate(2024, 1, 15), ""},
        {QDate(2024, 1, 16), "20240116"},
        {QDate(2025, 1, 1), "20250101"},
    };
    for (const Case& k : cases) {
        c.dateOff = k.dateOff;
        EXPECT_EQ(ContactAdifValues(c).qsoDateOff, QString::fromLatin1(k.written)) << k.written;
        const QString line = AdifRecordLine(ContactAdifValues(c), StationState{});
        // The tag itself must be missing when there is no value, unlike NOTES or COMMENT, which
        // are written with length 0.
        EXPECT_EQ(line.contains(QStringLiteral("<QSO_DATE_OFF:")), qstrlen(k.written) > 0) << line.toStdString();
    }
}

TEST(ContactRecord, OptionalFieldsInTheirOrderAfterTheFourteen) {
    // The fields of the fixed part stay empty, which is why only the end of the record is
    // compared.
    AdifValues v;
    v.freq = QStringLiteral("144.174");
    v.submode = QStringLiteral("FT4");
    v.qsoDateOff = QStringLiteral("20240116");
    v.operatorCall = QStringLiteral("XX2OP");
    v.name = QStringLiteral("Al");
    v.txPower = QStringLiteral("500");
    v.propagationMode = QStringLiteral("EME");
    v.loggerId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString line = AdifRecordLine(v, StationState{});
    EXPECT_TRUE(line.endsWith(Stupidity +
                              QStringLiteral("<FREQ:7>144.174<SUBMODE:3>FT4<QSO_DATE_OFF:8>20240116<OPERATOR:5>XX2OP"
                                             "<NAME:2>Al<TX_PWR:3>500<PROP_MODE:3>EME<APP_VAKTO_LOGGER_ID:32>"
                                             "0123456789abcdef0123456789abcdef<EOR>")))
        << line.toStdString();
    // None of them: the record ends with the fourteen.
    EXPECT_TRUE(AdifRecordLine(AdifValues{}, StationState{}).endsWith(Stupidity + QStringLiteral("<EOR>")));
}

TEST(ContactRecord, ATypedContactKeepsItsBytes) {
    // The log-fields record as it has always been: nothing of a network contact gets into it.
    StationState s;
    s.Locator = QStringLiteral("KP20LE");
    // This overload takes the year and the typed month and day apart and joins them into QSO_DATE
    // 20240115. Empty fixed fields keep their place, as in "<NOTES:0>", and with no decorated call
    // set STATION_CALLSIGN is empty as well.
    EXPECT_EQ(AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), ExampleContact(), s),
              QStringLiteral("<BAND:2>2M<QSO_DATE:8>20240115<TIME_ON:4>1234<TIME_OFF:4>1240<CALL:6>XX9ABC"
                             "<RST_SENT:2>59<RST_RCVD:2>57<MODE:3>SSB<GRIDSQUARE:6>JO01AB<NOTES:0><COMMENT:0>"
                             "<STATION_CALLSIGN:0><MY_GRIDSQUARE:6>KP20LE") +
                  Stupidity + QStringLiteral("<EOR>"));
    // A typed mode is written as typed, never split.
    LogFields usb = ExampleContact();
    usb.mode = QStringLiteral("USB");
    EXPECT_TRUE(AdifRecordLine(QStringLiteral("2024"), QStringLiteral("0115"), usb, s).contains(QStringLiteral("<MODE:3>USB<")));
}

// No datagram is read here, so the split of the mode and its change to capitals must happen in
// ContactAdifValues: "usb" becomes mode SSB with submode USB.
TEST(ContactRecord, AHandMadeContactIsSplitToo) {
    LoggedContact c;
    c.call = QStringLiteral("A1A");
    c.date = QDate(2024, 1, 15);
    c.timeOn = QTime(12, 0);
    c.mode = QStringLiteral("usb");
    const AdifValues v = ContactAdifValues(c);
    EXPECT_EQ(v.mode, QStringLiteral("SSB"));
    EXPECT_EQ(v.submode, QStringLiteral("USB"));
}
