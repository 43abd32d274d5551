// Win-Test's frames: the checksum, the NUL that may follow it, the quoted fields with their
// escapes (empty ones included), and the contacts of ADDQSO and UPDQSO.
#include "intake/WinTestContact.h"
#include "intake/WinTestFrame.h"

#include "ContactSender.h"
#include "station/ContactEntry.h"

#include <gtest/gtest.h>

using namespace vakto;
using namespace contactsender;

namespace {

QList<QByteArray> Values(const WinTestFrame& frame) {
    QList<QByteArray> values;
    for (const WinTestField& f : frame.fields) values << f.bytes;
    return values;
}

}  // namespace

TEST(WinTestFrame, CapturedFramesWithAndWithoutTheirNul) {
    // Byte for byte as captured: the checksum byte, then a NUL.
    static const char runBytes[] = "GAB: \"RUN\" \"\" \"Seeeeeeegt\"\x96";
    static const char multBytes[] = "GAB: \"MULT\" \"\" \"\\345\\344\\366 \\\"test\\\"\"\xb8";
    const QByteArray run(runBytes, sizeof runBytes);  // with the string's NUL: the frame's
    const QByteArray mult(multBytes, sizeof multBytes);
    ASSERT_EQ(run.back(), '\0');
    ASSERT_EQ(mult.back(), '\0');
    for (bool nul : {true, false}) {
        SCOPED_TRACE(nul);
        QString why;
        const auto a = ReadWinTestFrame(nul ? run : run.chopped(1), &why);
        ASSERT_TRUE(a) << why.toStdString();
        EXPECT_EQ(a->type, QByteArray("GAB"));
        EXPECT_EQ(Values(*a), QList<QByteArray>({"RUN", "", "Seeeeeeegt"}));  // the empty "to" is a field
        for (const WinTestField& f : a->fields) EXPECT_TRUE(f.quoted);

        const auto b = ReadWinTestFrame(nul ? mult : mult.chopped(1), &why);
        ASSERT_TRUE(b) << why.toStdString();
        ASSERT_EQ(b->fields.size(), 3);
        EXPECT_EQ(b->fields[2].bytes, QByteArray("\xe5\xe4\xf6 \"test\""));  // åäö "test" in Latin-1
        EXPECT_EQ(WinTestChecksum(mult.first(mult.size() - 2)), quint8(0xb8));
    }
    // Read as a contact datagram, a chat line is a Win-Test frame that is not taken.
    EXPECT_EQ(ReadContactDatagram(run).kind, DatagramKind::Ignored);
}

TEST(WinTestFrame, WhatIsNoFrameIsDroppedWithItsReason) {
    const QByteArray good = WinTestFrameOf("GAB: \"RUN\" \"\" \"hi\"");
    struct Case {
        QByteArray bytes;
        const char* why;
    };
    QByteArray wrongSum = good;
    wrongSum[wrongSum.size() - 2] = char(wrongSum[wrongSum.size() - 2] ^ 0x01);
    QByteArray changedText = good;
    changedText[11] = 'X';
    const Case cases[] = {
        {wrongSum, "wrong checksum"},
        {changedText, "wrong checksum"},
        {good.chopped(2), "wrong checksum"},  // neither checksum nor NUL
        {good + '\0', "wrong checksum"},     // two NULs
        {WinTestFrameOf("GAB: \"RUN\" \"\" \"open"), "unclosed text field"},
        {WinTestFrameOf("GAB: \"RUN\" \"\" \"a\\"), "ends inside an escape"},
        {WinTestFrameOf("GAB: \"RUN\" \"\" \"\\34\""), "broken octal escape"},
        {WinTestFrameOf("GAB: \"RUN\" \"\" \"\\400\""), "broken octal escape"},
        {WinTestFrameOf("GAB: \"RUN\"\"\" \"x\""), "not followed by a blank"},
        {WinTestFrameOf("GAB: \"RUN\" \"\" 12\"3"), "quote inside a number"},
        {WinTestFrameOf("gab: \"RUN\""), "not a Win-Test frame"},
        {WinTestFrameOf("GAB:\"RUN\""), "not a Win-Test frame"},
        {QByteArray("GAB: "), "wrong checksum"},
        {QByteArray("GAB: \x80", 6), "wrong checksum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        QString why;
        EXPECT_FALSE(ReadWinTestFrame(c.bytes, &why));
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << why.toStdString();
        const DatagramReading r = ReadContactDatagram(c.bytes);
        EXPECT_EQ(r.kind, DatagramKind::Malformed);
        EXPECT_FALSE(r.contact);
    }
    // Escapes other than octal stand for the character after the backslash.
    const auto escaped = ReadWinTestFrame(WinTestFrameOf("GAB: \"a\\\\b\" \"\" \"\\q\" \"\\000\""));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(Values(*escaped), QList<QByteArray>({"a\\b", "", "q", QByteArray(1, '\0')}));
}

TEST(WinTestContact, ThePublishedAddQsoIsAContactBuiltAsTheLogFieldsBuildOne) {
    for (bool nul : {true, false}) {
        SCOPED_TRACE(nul);
        const QByteArray frame = WinTestAddQso(WinTestQso{}, "", nul);
        ASSERT_TRUE(frame.startsWith("ADDQSO: \"STN1\" \"\" \"STN1\" 1762202297 1440000 0 12 0 0 0 2 2 \"DM2RN\" \"599\" "
                                     "\"599001\" \"JO51UM\" \"\" \"\" 0 \"\" \"\" \"\" 44510"));
        const DatagramReading r = ReadContactDatagram(frame);
        ASSERT_EQ(r.kind, DatagramKind::Contact) << r.reason.toStdString();
        EXPECT_EQ(r.logger, ContactLogger::WinTest);
        EXPECT_FALSE(r.resent);
        const LoggedContact& c = *r.contact;
        EXPECT_EQ(c.call, QStringLiteral("DM2RN"));
        EXPECT_EQ(c.date, QDate(2025, 11, 3));
        EXPECT_EQ(c.timeOn, QTime(20, 38, 17));
        EXPECT_FALSE(c.timeOff.isValid());
        EXPECT_EQ(c.frequencyHz, 144000000u);
        EXPECT_EQ(c.band, QStringLiteral("2M"));
        EXPECT_EQ(c.mode, QStringLiteral("CW"));
        EXPECT_EQ(c.sentReport, QStringLiteral("599"));
        EXPECT_EQ(c.receivedReport, QStringLiteral("599001"));
        EXPECT_EQ(c.locator, QStringLiteral("JO51UM"));
        EXPECT_EQ(c.loggerId, QStringLiteral("STN1@44510#2"));
        const TypedContact typed = ContactAsTyped(c);
        EXPECT_EQ(BuildLogLine(typed.text, typed.fields), QStringLiteral("1103 2038 DM2RN 599 599001 CW 144 MHz JO51UM "));
    }
}

TEST(WinTestContact, ModeBandOperatorAndTextFromTheirFields) {
    struct Case {
        int mode;
        int band;
        qint64 freq;
        const char* expectedMode;
        const char* expectedBand;
    };
    const Case cases[] = {
        {1, 14, 4322000, "SSB", "70CM"},
        {0, 16, 0, "CW", "23CM"},        // no frequency: the band index says it
        {2, 12, 1441740, "", "2M"},      // a mode not known here stays empty
        {7, 10, 0, "", "6M"},
        {0, 23, 0, "CW", "4MM"},
        {0, 13, 0, "CW", ""},            // 222 MHz is not confirmed: no band from the index alone
        {0, 13, 2222000, "CW", "1.25M"}, // the frequency says it
        {0, 3, 0, "CW", ""},             // an HF index
        {0, 12, 4322000, "CW", "70CM"},  // frequency and index disagree: the frequency wins
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode * 1000 + k.band);
        WinTestQso q;
        q.mode = k.mode;
        q.band = k.band;
        q.freq = k.freq;
        const LoggedContact c = ReadContactDatagram(WinTestAddQso(q)).contact.value_or(LoggedContact{});
        EXPECT_EQ(c.call, QStringLiteral("DM2RN"));
        EXPECT_EQ(c.mode, QLatin1String(k.expectedMode));
        EXPECT_EQ(c.band, QLatin1String(k.expectedBand));
        EXPECT_EQ(c.frequencyHz, quint64(k.freq) * 100);
    }
    WinTestQso q;
    q.call = "oh2\xc5x";  // a byte above 127 travels as an octal escape
    q.operatorCall = "dl5ab";
    q.station = "Station \"2\"";
    q.grid = "";
    const QByteArray frame = WinTestAddQso(q, "STN3");
    EXPECT_TRUE(frame.contains("\"oh2\\305x\"")) << frame.toStdString();
    const DatagramReading r = ReadContactDatagram(frame);
    ASSERT_TRUE(r.contact) << r.reason.toStdString();
    EXPECT_EQ(r.contact->call, QStringLiteral("OH2\u00C5X"));
    EXPECT_EQ(r.contact->operatorCall, QStringLiteral("DL5AB"));
    EXPECT_EQ(r.contact->locator, QString());  // an empty field is a field: the ones after it stay in place
    EXPECT_EQ(r.contact->loggerId, QStringLiteral("Station%20%222%22@44510#2"));
    EXPECT_TRUE(r.resent);  // addressed to one station: a reply of the log synchronisation
}

TEST(WinTestContact, UpdQsoCarriesTheNewContactAtItsEnd) {
    WinTestQso old;
    WinTestQso edited = old;
    edited.call = "DM2RM";
    edited.grid = "JO51UN";
    const DatagramReading r = ReadContactDatagram(WinTestUpdQso(old, edited, false));
    ASSERT_EQ(r.kind, DatagramKind::ContactReplaced) << r.reason.toStdString();
    EXPECT_EQ(r.logger, ContactLogger::WinTest);
    EXPECT_EQ(r.contact->call, QStringLiteral("DM2RM"));
    EXPECT_EQ(r.contact->locator, QStringLiteral("JO51UN"));
    EXPECT_EQ(r.contact->loggerId, QStringLiteral("STN1@44510#2"));  // the same contact as the ADDQSO's

    // Frames whose fields are not where a contact has them are dropped, never half read.
    const QByteArray shortFrame = WinTestFrameOf("ADDQSO: \"STN1\" \"\" \"STN1\" 1762202297 1440000 0 12");
    WinTestQso noCall;
    noCall.call = "";
    WinTestQso early;
    early.time = 86400;
    for (const QByteArray& bad :
         {shortFrame, WinTestAddQso(noCall), WinTestAddQso(early),
          WinTestFrameOf(WinTestAddQso(WinTestQso{}).chopped(2).replace("\"DM2RN\"", "DM2RN")),
          WinTestFrameOf(WinTestAddQso(WinTestQso{}).chopped(2).replace(" 1762202297 ", " \"1762202297\" ")),
          WinTestFrameOf("UPDQSO: \"STN1\" \"\" 1 2 3")}) {
        SCOPED_TRACE(bad.toStdString());
        const DatagramReading d = ReadContactDatagram(bad);
        EXPECT_EQ(d.kind, DatagramKind::Malformed);
        EXPECT_FALSE(d.contact);
    }
    // Frames of the log synchronisation and the rest are not contacts.
    for (const char* other : {"IHAVE: \"STN2\" \"\" 44510 1 2 3", "NEEDQSO: \"STN2\" \"STN1\" 44510 2",
                              "STATUS: \"STN1\" \"\" 0 12 1440000", "DELQSO: \"STN1\" \"\" 44510 2"}) {
        const DatagramReading d = ReadContactDatagram(WinTestFrameOf(other));
        EXPECT_EQ(d.kind, DatagramKind::Ignored) << other;
        EXPECT_FALSE(d.contact);
    }
}
