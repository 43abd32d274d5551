#include "settings/ProfileFile.h"
#include "platform/Platform.h"

#include "common/TextFile.h"
#include <cerrno>

#include "common/VaktoError.h"

#include "SystemErrors.h"
#include "TempDir.h"

#include <QDir>

using namespace vakto;

class ProfileFileTest : public InTempDir {};

TEST_F(ProfileFileTest, IntegerText) {
    struct Case {
        const char* value;  // nullptr: no such key
        int expected;       // the default is 77
    };
    const Case cases[] = {
        {nullptr, 77}, {"", 77}, {"12", 12}, {"007", 7}, {"0", 0}, {"-5", -5}, {"+7", 7},
        {"  42  ", 42},  // the value is read trimmed
        {"2147483647", 2147483647}, {"2147483648", 77}, {"-2147483648", -2147483647 - 1},
        {"-2147483649", 77}, {"99999999999999999999", 77},
        {"0x10", 16}, {"0X1f", 31}, {"0xFFFFFFFF", -1}, {"0x7fffffff", 2147483647}, {"0x80000000", -2147483647 - 1},
        {"0x100000000", 77}, {"0x", 77}, {"0X", 77}, {"0x-5", 77}, {"0xG", 77}, {"0x 1", 77},
        {"$1F", 31}, {"$ff", 255}, {"$FFFFFFFF", -1}, {"$00000000010", 16}, {"$100000000", 77}, {"$", 77},
        {"$1G", 77},
        {"abc", 77}, {"12abc", 77}, {"1 2", 77}, {"1.5", 77}, {"- 5", 77}, {"--5", 77}, {"+", 77}, {"-", 77},
        {"1\xb2", 77},  // a superscript two is no digit
    };
    for (const Case& c : cases) {
        QByteArray file = "[Vakto]\r\n";
        if (c.value) file += QByteArray("V=") + c.value + "\r\n";
        WriteBytes(path("t.ini"), file);
        const ProfileFile ini(path("t.ini"));
        EXPECT_EQ(ini.ReadInteger("Vakto", "V", 77), c.expected) << (c.value ? c.value : "(missing)");
    }
}

TEST_F(ProfileFileTest, BooleanText) {
    struct Case {
        const char* value;
        bool whenDefaultFalse, whenDefaultTrue;
    };
    const Case cases[] = {
        {nullptr, false, true}, {"", false, true}, {"1", true, true}, {"0", false, false},
        {"2", true, true}, {"-1", true, true}, {"yes", false, true}, {"true", false, true},
        {"0x0", false, false}, {"$1", true, true},
    };
    for (const Case& c : cases) {
        QByteArray file = "[Vakto]\r\n";
        if (c.value) file += QByteArray("B=") + c.value + "\r\n";
        WriteBytes(path("t.ini"), file);
        const ProfileFile ini(path("t.ini"));
        EXPECT_EQ(ini.ReadBool("Vakto", "B", false), c.whenDefaultFalse) << (c.value ? c.value : "(missing)");
        EXPECT_EQ(ini.ReadBool("Vakto", "B", true), c.whenDefaultTrue) << (c.value ? c.value : "(missing)");
    }
}

TEST_F(ProfileFileTest, FindsSectionsAndKeysWithoutRegardToCase) {
    WriteBytes(path("t.ini"), "Loose=before any section\r\n"
                        "[Other]\r\nName=other\r\n"
                        "  [ vAKTO ]  \r\n; a comment\r\n  locATOR  =  KP20LE  \r\nName\r\nName=first\r\nNAME=second\r\n"
                        "[Vakto]\r\nLate=in a second section of the same name\r\n");
    const ProfileFile ini(path("t.ini"));
    EXPECT_EQ(ini.ReadString("Vakto", "Locator", "-"), "KP20LE");
    EXPECT_EQ(ini.ReadString("VAKTO", "LOCATOR", "-"), "KP20LE");
    EXPECT_EQ(ini.ReadString("Vakto", "Name", "-"), "first");
    EXPECT_EQ(ini.ReadString("Other", "Name", "-"), "other");
    EXPECT_EQ(ini.ReadString("Vakto", "Loose", "-"), "-");
    EXPECT_EQ(ini.ReadString("Vakto", "Late", "-"), "-");
    EXPECT_EQ(ini.ReadString("Missing", "Name", "-"), "-");
    EXPECT_EQ(ini.ReadString("Vakto", "a comment", "-"), "-");
}

TEST_F(ProfileFileTest, LongValuesAreCutAndAnsiIsKept) {
    WriteBytes(path("t.ini"), "[Vakto]\r\nLong=" + QByteArray(3000, 'x') + "\r\nText=caf\xe9 \x80\r\nEq=a=b\r\n");
    const ProfileFile ini(path("t.ini"));
    EXPECT_EQ(ini.ReadString("Vakto", "Long", ""), QString(2047, u'x'));
    EXPECT_EQ(ini.ReadString("Vakto", "Text", ""), QStringLiteral("caf\u00e9 \u20ac"));
    EXPECT_EQ(ini.ReadString("Vakto", "Eq", ""), "a=b");
}

TEST_F(ProfileFileTest, WritesTouchOnlyTheirOwnLines) {
    const QByteArray before =
        "; written by hand\r\n"
        "[Vakto]\r\n"
        "Host = ftp.example.org \r\n"
        "msgcount=5\r\n"
        "\r\n"
        "[Other]\r\n"
        "Key=kept\r\n";
    WriteBytes(path("t.ini"), before);
    ProfileFile ini(path("t.ini"));
    ini.WriteInteger("VAKTO", "MsgCount", -12);    // in place, under the caller's name
    ini.WriteString("Vakto", "Locator", "KP20");   // at the end of the section, before the blank line
    ini.WriteBool("Other", "Flag", true);          // at the end of the last section
    ini.WriteString("New", "Key", "a\r\nb");       // a new section at the end; no line break gets in
    EXPECT_EQ(ini.ReadInteger("Vakto", "MsgCount", 0), -12);
    ini.Close();
    EXPECT_EQ(ReadBytes(path("t.ini")),
              QByteArray("; written by hand\r\n"
                         "[Vakto]\r\n"
                         "Host = ftp.example.org \r\n"
                         "MsgCount=-12\r\n"
                         "Locator=KP20\r\n"
                         "\r\n"
                         "[Other]\r\n"
                         "Key=kept\r\n"
                         "Flag=1\r\n"
                         "[New]\r\n"
                         "Key=a  b\r\n"));
}

TEST_F(ProfileFileTest, CloseWritesOnlyWhenSomethingChanged) {
    const QByteArray lf = "[Vakto]\nA=1\n";  // a rewrite would turn the line ends into CR LF
    WriteBytes(path("t.ini"), lf);
    ProfileFile ini(path("t.ini"));
    ini.WriteInteger("Vakto", "A", 1);
    ini.Close();
    EXPECT_EQ(ReadBytes(path("t.ini")), lf);

    ProfileFile untouched(path("missing.ini"));
    EXPECT_EQ(untouched.ReadString("Vakto", "A", "d"), "d");
    untouched.Close();
    EXPECT_FALSE(QFile::exists(path("missing.ini")));

    ProfileFile created(path("new.ini"));
    created.WriteBool("Vakto", "B", false);
    created.Close();
    EXPECT_EQ(ReadBytes(path("new.ini")), QByteArray("[Vakto]\r\nB=0\r\n"));
}

TEST_F(ProfileFileTest, FailedWriteNamesThePath) {
    WriteBytes(path("plain"), "a file, not a folder");
    QDir().mkdir(path("folder.ini"));
    for (const QString& file : {path("plain/t.ini"), path("folder.ini")}) {
        ProfileFile ini(file);
        ini.WriteString("Vakto", "A", "1");
        try {
            ini.Close();
            ADD_FAILURE() << "writing " << file.toStdString() << " must fail";
        } catch (const VaktoError& e) {
            // The system's reason follows: no folder there, or a folder (that cannot be read as a
            // file) in the file's place.
            EXPECT_EQ(e.message(), "Unable to write to " + file + ". " +
                                       SystemReason(file.contains("/plain/") ? NotAFolderError : platform::FolderError()))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(ReadBytes(path("plain")), QByteArray("a file, not a folder"));
}
