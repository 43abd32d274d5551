#include "settings/StationInfo.h"

#include "common/VaktoError.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(StationInfo, Locators) {
    const std::pair<QString, int> cases[] = {
        {"KP", 1}, {"AA", 1}, {"RR", 1}, {"KP20", 2}, {"KP20LE", 3}, {"KP20LE47", 4}, {"AR09AX90", 4},
        {"KS20", 0}, {"SP", 0}, {"KP20LY", 0}, {"KP20LE4A", 0}, {"KPA0", 0}, {"K2", 0},
        {"KP2", 0}, {"KP20L", 0}, {"KP20LE4", 0}, {"K", 0}, {"", 0},
        {"kp20", 0}, {"KP20le", 0}, {"kP", 0},
        {"KP20LE47XY", 4}, {"KP20LE47!!", 4}, {"KP20LE4!XY", 0},  // judged by the first 8
        {"KP 20", 0}, {QStringLiteral("K\u00d020"), 0},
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
