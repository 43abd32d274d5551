#include "TestClock.h"
#include "ExampleContact.h"
#include "common/UtcStamp.h"
#include "station/TextRules.h"

#include <gtest/gtest.h>

using namespace vakto;

namespace {

}  // namespace

TEST(NormaliseInput, TrimsAndFixesCommasAndBlanksInOnePassEach) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"  hello,world  ", "hello, world"},
        {"a,b", "a, b"},
        {"a, b", "a, b"},              // ", " then "  " halves back
        {"x   y", "x  y"},             // three blanks give two
        {"x    y", "x  y"},            // four give two
        {"x     y", "x   y"},          // five give three
        {"abc,", "abc, "},             // trimmed before the comma grows
        {",,", ", , "},
        {"a ,b", "a , b"},
        {"\t\r\n a \x01", "a"},
        {"", ""},
        {"     ", ""},
        {"\t \r\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormaliseInput(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << "input '" << c.in << "'";
}

TEST(NormaliseInput, KeepsInnerControlsAndNonAsciiText) {
    EXPECT_EQ(NormaliseInput(QStringLiteral(" caf\u00e9,\u20ac5 ")), QStringLiteral("caf\u00e9, \u20ac5"));
    EXPECT_EQ(NormaliseInput(QStringLiteral("a\tb")), QStringLiteral("a\tb"));
}

TEST(HalveDoubleBlanks, DoesNotRescanItsOwnOutput) {
    EXPECT_EQ(HalveDoubleBlanks(QStringLiteral("  ")), QStringLiteral(" "));
    EXPECT_EQ(HalveDoubleBlanks(QStringLiteral("   ")), QStringLiteral("  "));
    EXPECT_EQ(HalveDoubleBlanks(QStringLiteral("    ")), QStringLiteral("  "));
    EXPECT_EQ(HalveDoubleBlanks(QStringLiteral(" a ")), QStringLiteral(" a "));
}

TEST(CncCheck, AsksOnlyForLogTextWithoutTrailingCOrNc) {
    struct Case { int target; bool check; const char* text; bool asks; };
    const Case cases[] = {
        {2, true, "1234 xx9abc 59 59 c", false},  // compared in upper case
        {2, true, "1234 XX9ABC CW 599 C", false},
        {2, true, "1234 XX9ABC 55 55 NC", false},
        {2, true, "1234 XX9ABC 55 55 nc", false},
        {2, true, "1234 XX9ABC 55 55 Nc", false},
        {2, true, "1234 XX9ABC 59 59", true},
        {2, true, "1234 XX9ABCNC", true},           // NC not preceded by a blank
        {2, true, "C", true},                       // no blank before it
        {2, true, "1234 XX9ABC 59 59 CC", true},
        {2, true, "0115", true},                    // the log-fields input line: always asked
        {2, false, "1234 XX9ABC 59 59", false},     // check off
        {1, true, "1234 XX9ABC 59 59", false},      // blog never asks
        {1, true, "plans for tonight", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AsksCncQuestion(static_cast<InputTarget>(c.target), c.check, QString::fromUtf8(c.text)), c.asks)
            << "target " << c.target << " check " << c.check << " text '" << c.text << "'";
}

TEST(CncCheck, QuestionText) {
    EXPECT_EQ(CncQuestionText(),
              QStringLiteral("Is this input a log entry?\r\n\r\nNo C or NC found at end of input."));
}

TEST(UpperCaseLetters, ChangesOnlyAToZ) {
    EXPECT_EQ(UpperCaseLetters(QStringLiteral("1234 xx9abc 59 59 c")), QStringLiteral("1234 XX9ABC 59 59 C"));
    EXPECT_EQ(UpperCaseLetters(QStringLiteral("caf\u00e9 \u00df/p 'ok'")), QStringLiteral("CAF\u00e9 \u00df/P 'OK'"));
    EXPECT_EQ(UpperCaseLetters(QString()), QString());
}

TEST(UpperCaseText, ChangesEveryLetter) {
    EXPECT_EQ(UpperCaseText(QStringLiteral("ok/qx7k-p")), QStringLiteral("OK/QX7K-P"));
    EXPECT_EQ(UpperCaseText(QStringLiteral("caf\u00e9 \u00ff")),
              QStringLiteral("CAF\u00c9 \u0178"));
    EXPECT_EQ(UpperCaseText(QString()), QString());
    // One character for one: a letter without a one-letter upper case stays, so a field's length
    // limit and its cursor still hold.
    EXPECT_EQ(UpperCaseText(QStringLiteral("stra\u00dfe")), QStringLiteral("STRA\u00dfE"));
}

TEST(InputWithTimeStamp, PutsTheUtcDateAndTimeAfterTheText) {
    ProgramTestClock clock(QDateTime(QDate(2024, 1, 15), QTime(12, 34), Qt::UTC));
    EXPECT_EQ(InputWithTimeStamp(QString()), QStringLiteral("2024-01-15 1234 "));
    EXPECT_EQ(InputWithTimeStamp(QStringLiteral("QRV")), QStringLiteral("QRV 2024-01-15 1234 "));
    // The text is taken as it is: a trailing blank gives two before the stamp.
    EXPECT_EQ(InputWithTimeStamp(QStringLiteral("QRV ")), QStringLiteral("QRV  2024-01-15 1234 "));
}

TEST(BuildLogLine, JoinsTheFieldsAndHalvesDoubleBlanks) {
    const LogFields all = ExampleContact();
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), all),
              QStringLiteral("0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB "));

    LogFields withInfo = all;
    withInfo.qsoInfo = QStringLiteral("ms burst");
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), withInfo),
              QStringLiteral("0115 1234-1240 XX9ABC 59 57 SSB 144 MHz JO01AB ms burst"));

    LogFields noStop = all;
    noStop.utcStop.clear();
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), noStop),
              QStringLiteral("0115 1234 XX9ABC 59 57 SSB 144 MHz JO01AB "));

    // Both reports empty: four blanks between callsign and mode, halved once to two.
    LogFields noReports = all;
    noReports.sentReport.clear();
    noReports.receivedReport.clear();
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), noReports),
              QStringLiteral("0115 1234-1240 XX9ABC  SSB 144 MHz JO01AB "));

    // One report empty: two blanks halved to one.
    LogFields oneReport = all;
    oneReport.receivedReport.clear();
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), oneReport),
              QStringLiteral("0115 1234-1240 XX9ABC 59 SSB 144 MHz JO01AB "));

    // The band's text is used, not its index.
    LogFields typedBand = all;
    typedBand.band = QStringLiteral("1,3 GHz");
    typedBand.bandIndex = -1;
    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), typedBand),
              QStringLiteral("0115 1234-1240 XX9ABC 59 57 SSB 1,3 GHz JO01AB "));

    EXPECT_EQ(BuildLogLine(QStringLiteral("0115"), LogFields{}), QStringLiteral("0115    "));  // eight blanks, halved
}

TEST(KeyFilters, EachFieldLetsThroughItsOwnCharacters) {
    struct Case { FieldFilter filter; char16_t key; bool passes; };
    const Case cases[] = {
        {FieldFilter::UtcTime, u'0', true},  {FieldFilter::UtcTime, u'9', true},
        {FieldFilter::UtcTime, u'a', false}, {FieldFilter::UtcTime, u':', false},
        {FieldFilter::UtcTime, u' ', false}, {FieldFilter::UtcTime, 8, true},
        {FieldFilter::UtcTime, 127, false},

        {FieldFilter::Callsign, u'/', true},  {FieldFilter::Callsign, u'a', true},
        {FieldFilter::Callsign, u'Z', true},  {FieldFilter::Callsign, u'7', true},
        {FieldFilter::Callsign, u'-', false}, {FieldFilter::Callsign, u' ', false},
        {FieldFilter::Callsign, u'\\', false}, {FieldFilter::Callsign, u'\u00e9', false},
        {FieldFilter::Callsign, u'[', false}, {FieldFilter::Callsign, u'@', false},
        {FieldFilter::Callsign, 8, true},

        {FieldFilter::Report, u'5', true},  {FieldFilter::Report, u'9', true},
        {FieldFilter::Report, u'a', true},  {FieldFilter::Report, u'm', true},
        {FieldFilter::Report, u'o', true},  {FieldFilter::Report, u's', true},
        {FieldFilter::Report, u't', true},  {FieldFilter::Report, u'T', true},
        {FieldFilter::Report, u'r', false}, {FieldFilter::Report, u'x', false},
        {FieldFilter::Report, u'+', false}, {FieldFilter::Report, u'-', false},
        {FieldFilter::Report, 8, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyPasses(c.filter, QChar(c.key)), c.passes)
            << "filter " << static_cast<int>(c.filter) << " key " << static_cast<int>(c.key);
}

TEST(KeyFilters, InputLineTakesOnlyDigitsInTheLogFieldsStyle) {
    using S = LogStyle;
    using T = InputTarget;
    for (char16_t key : {u'0', u'9', char16_t(8)}) EXPECT_TRUE(InputKeyPasses(S::Fields, T::Log, QChar(key)));
    for (char16_t key : {u'a', u' ', u'/', u',', u'\u00e9'}) EXPECT_FALSE(InputKeyPasses(S::Fields, T::Log, QChar(key)));
    // Blog target, or free input: every character passes.
    for (char16_t key : {u'a', u' ', u'/', u',', u'\u00e9', u'5', char16_t(8)}) {
        EXPECT_TRUE(InputKeyPasses(S::Fields, T::Blog, QChar(key)));
        EXPECT_TRUE(InputKeyPasses(S::FreeInput, T::Log, QChar(key)));
        EXPECT_TRUE(InputKeyPasses(S::FreeInput, T::Blog, QChar(key)));
    }
}
