#include "settings/StationInfo.h"

#include "common/VaktoError.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(StationInfo, Locators) {
    const std::pair<QString, bool> cases[] = {
        {"KP", true}, {"AA", true}, {"RR", true}, {"KP20", true}, {"KP20LE", true}, {"KP20LE47", true},
        {"AR09AX90", true}, {"KS20", false}, {"SP", false}, {"KP20LY", false}, {"KP20LE4A", false},
        {"KPA0", false}, {"K2", false}, {"KP2", false}, {"KP20L", false}, {"KP20LE4", false},
        {"K", false}, {"", false}, {"kp20", false}, {"KP20le", false}, {"kP", false},
        {"KP20LE47XY", true}, {"KP20LE47!!", true}, {"KP20LE4!XY", false},  // judged by the first 8
        {"KP 20", false}, {QStringLiteral("K\u00d020"), false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsValidLocator(text), expected) << text.toStdString();
}

TEST(StationInfo, LocatorKeyFilter) {
    for (char16_t c = 0; c < 0x200; ++c) {
        const bool passes = c == 8 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        EXPECT_EQ(LocatorKeyPasses(QChar(c)), passes) << int(c);
    }
}

TEST(StationInfo, DatesCallAndInformationLine) {
    EXPECT_EQ(DateText(2011, 5, 1), "2011-05-01");
    EXPECT_EQ(DateText(2020, 12, 31), "2020-12-31");
    EXPECT_EQ(DateText(2011, 2, 31), "2011-02-31");

    EXPECT_EQ(DecoratedCallOf("QX7K", "", ""), "QX7K");
    EXPECT_EQ(DecoratedCallOf("QX7K", "OK", ""), "OK/QX7K");
    EXPECT_EQ(DecoratedCallOf("QX7K", "", "P"), "QX7K/P");
    EXPECT_EQ(DecoratedCallOf("QX7K", "OK", "MM"), "OK/QX7K/MM");

    StationState state;
    state.StationCall = "QX7K";
    state.Locator = "KP20LE";
    state.StartDate = "2011-05-01";
    state.EndDate = "2011-05-07";
    state.DecoratedCall = "OK/QX7K/P";
    EXPECT_EQ(InformationLine(state.DecoratedCall, state), "OK/QX7K/P, KP20LE, 2011-05-01 to 2011-05-07");
    EXPECT_EQ(InformationLine(state.StationCall, state), "QX7K, KP20LE, 2011-05-01 to 2011-05-07");

    // Set information decorates the call with the extensions the dialog stored.
    state.LeftExt = "OK";
    state.RightExt = "";
    EXPECT_EQ(DecorateCallForInformationLine(state), "OK/QX7K, KP20LE, 2011-05-01 to 2011-05-07");
    EXPECT_EQ(state.DecoratedCall, "OK/QX7K");
    state.LeftExt = "";
    EXPECT_EQ(DecorateCallForInformationLine(state), "QX7K, KP20LE, 2011-05-01 to 2011-05-07");
    EXPECT_EQ(state.DecoratedCall, "QX7K");
}

TEST(StationInfo, UploadBaseAndTheFifteenSecondRefresh) {
    EXPECT_EQ(UploadBaseOf("OK/QX7K/P"), "ok_qx7k_p");
    EXPECT_EQ(UploadBaseOf("ab1cd"), "ab1cd");
    EXPECT_EQ(UploadBaseOf(QStringLiteral("\u00c9X1")), QStringLiteral("\u00c9x1"));  // A-Z only

    EXPECT_TRUE(FifteenSecondRefreshAllowed("QX7K"));
    EXPECT_TRUE(FifteenSecondRefreshAllowed("QY4TT"));
    EXPECT_FALSE(FifteenSecondRefreshAllowed("qx7k"));
    EXPECT_FALSE(FifteenSecondRefreshAllowed("QX7K/P"));
    EXPECT_FALSE(FifteenSecondRefreshAllowed("AB1CD"));
}

TEST(StationInfo, DatePartsOfAStoredDate) {
    EXPECT_EQ(DatePartOf("2011-05-07", DateField::Year), 2011);
    EXPECT_EQ(DatePartOf("2011-05-07", DateField::Month), 5);
    EXPECT_EQ(DatePartOf("2011-05-07", DateField::Day), 7);
    EXPECT_EQ(DatePartOf("2011- 5- 7", DateField::Day), 7);
    try {
        DatePartOf("2011-xx-07", DateField::Month);
        FAIL() << "no error";
    } catch (const VaktoError& error) {
        EXPECT_EQ(error.message(), "'xx' is not a valid integer value");
    }
    EXPECT_THROW(DatePartOf("", DateField::Year), VaktoError);
}

TEST(StationInfo, InformationIsStoredOnlyWhenEveryCheckPasses) {
    using Field = InformationCheck::Field;
    struct Case {
        const char* locator;
        int startDay, endDay;
        Field failed;
        const char* message;
    };
    const Case cases[] = {
        {"KP20LE", 1, 20, Field::None, ""},
        {"KP20LE", 20, 20, Field::None, ""},  // one day
        {"KP20L", 1, 20, Field::Locator, "Invalid locator!"},
        {"KP20LE", 20, 1, Field::EndDate, "End date before start date!"},
        {"XX", 20, 1, Field::Locator, "Invalid locator!"},  // the locator is checked first
    };
    for (const Case& c : cases) {
        StationState state;
        state.Locator = "JO01";
        state.StartDate = "2023-01-01";
        InformationFields fields;
        fields.leftExt = "SV";
        fields.rightExt = "P";
        fields.locator = c.locator;
        fields.startYear = fields.endYear = 2024;
        fields.startMonth = fields.endMonth = 3;
        fields.startDay = c.startDay;
        fields.endDay = c.endDay;
        const InformationCheck check = StoreInformation(state, fields);
        EXPECT_EQ(check.field, c.failed) << c.locator;
        EXPECT_EQ(check.message, QString::fromLatin1(c.message));
        if (c.failed == Field::None) {
            EXPECT_EQ(state.Locator, QString::fromLatin1(c.locator));
            EXPECT_EQ(state.LeftExt, "SV");
            EXPECT_EQ(state.RightExt, "P");
            EXPECT_EQ(state.StartDate, QStringLiteral("2024-03-%1").arg(c.startDay, 2, 10, QLatin1Char('0')));
            EXPECT_EQ(state.EndDate, QStringLiteral("2024-03-%1").arg(c.endDay, 2, 10, QLatin1Char('0')));
        } else {
            EXPECT_EQ(state.Locator, "JO01") << "nothing is stored when a check fails";
            EXPECT_EQ(state.StartDate, "2023-01-01");
            EXPECT_TRUE(state.LeftExt.isEmpty());
        }
    }
}
