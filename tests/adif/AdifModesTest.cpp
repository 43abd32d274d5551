#include "adif/AdifModes.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(AdifModes, ModeAndSubmodeAsAdif3HasThem) {
    struct Case {
        const char* mode;
        const char* submode;
        const char* adifMode;
        const char* adifSubmode;
    };
    const Case cases[] = {
        // Submodes sent alone as the mode move under their family.
        {"FT4", "", "MFSK", "FT4"},
        {"Q65", "", "MFSK", "Q65"},
        {"FST4", "", "MFSK", "FST4"},
        {"FST4W", "", "MFSK", "FST4W"},
        {"JS8", "", "MFSK", "JS8"},
        {"MFSK16", "", "MFSK", "MFSK16"},
        {"USB", "", "SSB", "USB"},
        {"LSB", "", "SSB", "LSB"},
        {"PSK31", "", "PSK", "PSK31"},
        {"PSK63RC10", "", "PSK", "PSK63RC10"},
        {"8PSK125FL", "", "PSK", "8PSK125FL"},
        {"QPSK63", "", "PSK", "QPSK63"},
        {"JT65A", "", "JT65", "JT65A"},
        {"JT9H FAST", "", "JT9", "JT9H FAST"},
        {"JT4G", "", "JT4", "JT4G"},
        {"ISCAT-B", "", "ISCAT", "ISCAT-B"},
        {"QRA64C", "", "QRA64", "QRA64C"},
        {"FMHELL", "", "HELL", "FMHELL"},
        {"OLIVIA 8/250", "", "OLIVIA", "OLIVIA 8/250"},
        {"ASCI", "", "RTTY", "ASCI"},
        {"PCW", "", "CW", "PCW"},
        {"DSTAR", "", "DIGITALVOICE", "DSTAR"},
        {"FREEDV", "", "DIGITALVOICE", "FREEDV"},
        {"DOMINOEX", "", "DOMINO", "DOMINOEX"},
        {"THOR16", "", "THOR", "THOR16"},
        {"ROS-EME", "", "ROS", "ROS-EME"},
        {"VARA HF", "", "DYNAMIC", "VARA HF"},
        // Modes of their own stay in MODE.
        {"FT8", "", "FT8", ""},
        {"MSK144", "", "MSK144", ""},
        {"JT65", "", "JT65", ""},
        {"JT9", "", "JT9", ""},
        {"WSPR", "", "WSPR", ""},
        {"FSK441", "", "FSK441", ""},
        {"CW", "", "CW", ""},
        {"FM", "", "FM", ""},
        {"AM", "", "AM", ""},
        {"RTTY", "", "RTTY", ""},
        {"SSB", "", "SSB", ""},
        {"MFSK", "", "MFSK", ""},
        // An unknown name as received, upper case; nothing at all stays nothing.
        {"FT2", "", "FT2", ""},
        {"SuperMode 9", "", "SUPERMODE 9", ""},
        {"", "", "", ""},
        // Upper case and trimmed, whatever the program sent.
        {" ft4 ", "", "MFSK", "FT4"},
        {"usb", "", "SSB", "USB"},
        {"ft8", "", "FT8", ""},
        // A family with its submode stays as given.
        {"MFSK", "FT4", "MFSK", "FT4"},
        {"mfsk", "q65", "MFSK", "Q65"},
        {"SSB", "USB", "SSB", "USB"},
        {"JT65", "JT65B", "JT65", "JT65B"},
        // A submode without its family gets the family.
        {"", "FT4", "MFSK", "FT4"},
        {"", "usb", "SSB", "USB"},
        // Whatever else is given with a submode is kept as given.
        {"DATA", "FT4", "DATA", "FT4"},
        {"", "NEWSUB", "", "NEWSUB"},
    };
    for (const Case& c : cases) {
        const AdifMode m = AdifModeOf(QString::fromLatin1(c.mode), QString::fromLatin1(c.submode));
        EXPECT_EQ(m.mode, QString::fromLatin1(c.adifMode)) << c.mode << " / " << c.submode;
        EXPECT_EQ(m.submode, QString::fromLatin1(c.adifSubmode)) << c.mode << " / " << c.submode;
    }
}

TEST(AdifModes, OnlyTheEnumeratedSubmodesHaveAFamily) {
    EXPECT_EQ(AdifModeFamily(QStringLiteral("FT4")), QStringLiteral("MFSK"));
    EXPECT_EQ(AdifModeFamily(QStringLiteral("lsb")), QStringLiteral("SSB"));
    for (const char* notASubmode : {"FT8", "MFSK", "SSB", "PSK", "JT65", "PSK31X", "FT", "", "USB LSB"})
        EXPECT_EQ(AdifModeFamily(QString::fromLatin1(notASubmode)), QString()) << notASubmode;
}
