#include "TestClock.h"
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"
#include "common/VaktoError.h"

#include "TempDir.h"

#include <QFile>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

using namespace vakto;

TEST(AnsiText, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    EXPECT_EQ(ToAnsi(FromAnsi(all)), all);
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    EXPECT_EQ(ToAnsi(QStringLiteral("caf\u00e9 \u20ac \u0416 \U0001F600")), QByteArray("caf\xe9 \x80 ? ?"));
    EXPECT_EQ(AnsiLength(QStringLiteral("\u20ac\U0001F600")), 2);
    EXPECT_EQ(FromAnsi(QByteArray("\x80\x92\xb7")), QStringLiteral("\u20ac\u2019\u00b7"));
}

TEST(AnsiText, TrimRemovesBlanksAndControlsOnly) {
    EXPECT_EQ(TrimControls(QStringLiteral("\t \x01 a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimControls(QStringLiteral("   ")), QString());
    EXPECT_EQ(TrimControls(QStringLiteral("\u00a0x\u00a0")), QStringLiteral("\u00a0x\u00a0"));
    EXPECT_EQ(WithoutLineBreaks(QStringLiteral("a\r\nb\nc")), QStringLiteral("a  b c"));
}

TEST(AnsiText, SplitLinesAtAnyLineEnd) {
    struct Case { QByteArray bytes; QStringList lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r\r", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.bytes.toStdString();
    EXPECT_EQ(JoinLinesCrLf({"a", "", "\u00e9"}), QByteArray("a\r\n\r\n\xe9\r\n"));
}

class TextFileTest : public InTempDir {};

TEST_F(TextFileTest, AppendCreatesAndWriteReplacesWhole) {
    EXPECT_FALSE(FileExists(path("f.txt")));
    AppendTextLine(path("f.txt"), QStringLiteral("one \u00e9"), true);
    AppendTextLine(path("f.txt"), QStringLiteral("two"));
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("one \xe9\r\ntwo\r\n"));
    EXPECT_EQ(ReadTextLines(path("f.txt")), (QStringList{QStringLiteral("one \u00e9"), "two"}));
    WriteTextLines(path("f.txt"), {"x"});
    EXPECT_EQ(ReadBytes(path("f.txt")), QByteArray("x\r\n"));
    DeleteFileIfExists(path("f.txt"));
    DeleteFileIfExists(path("f.txt"));
    EXPECT_FALSE(FileExists(path("f.txt")));
}

TEST_F(TextFileTest, FailuresThrowWithTheFileName) {
    EXPECT_THROW(ReadTextLines(path("missing.txt")), VaktoError);
    QDir().mkdir(path("adir"));
    try {
        AppendTextLine(path("adir"), "x");
        FAIL() << "appending to a directory must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(path("adir"))) << e.message().toStdString();
    }
    EXPECT_THROW(WriteTextLines(path("nodir/f.txt"), {"x"}), VaktoError);
}

TEST(UtcStampTest, AllFormsWithLeadingZeros) {
    const QDateTime t(QDate(2024, 1, 5), QTime(7, 3, 59), Qt::UTC);
    EXPECT_EQ(UtcStampAt(t, UtcForm::DateTime), "2024-01-05 0703");
    EXPECT_EQ(UtcStampAt(t, UtcForm::Date), "2024-01-05");
    EXPECT_EQ(UtcStampAt(t, UtcForm::Time), "0703");
    EXPECT_EQ(UtcStampAt(t, UtcForm::MonthDay), "0105");
    EXPECT_EQ(UtcStampAt(t, UtcForm::Year), "2024");
    {
        ProgramTestClock clock(t);
        EXPECT_EQ(UtcStamp(UtcForm::Time), "0703");
    }
    EXPECT_EQ(VersionText(), "1.0.0.0");
}

#ifndef Q_OS_WIN
namespace {

// Lets a file grow to at most `limit` bytes while it lives, as a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace
#endif

TEST_F(TextFileTest, AnAppendThatDoesNotGoInWholeIsTakenOutAgain) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "limits the file size with RLIMIT_FSIZE, which Windows does not have";
#else
    AppendTextLine(path("q.txt"), "1;1;0;first");
    const QByteArray before = ReadBytes(path("q.txt"));
    {
        FileSizeLimit full(before.size() + 5);  // room for part of the next line only
        EXPECT_THROW(AppendTextLine(path("q.txt"), "1;1;0;second line", true), VaktoError);
        EXPECT_THROW(AppendTextLine(path("new.txt"), QString(64, u'x')), VaktoError);
    }
    EXPECT_EQ(ReadBytes(path("q.txt")), before) << "no torn line for the next append to run into";
    EXPECT_FALSE(FileExists(path("new.txt"))) << "a file the failed append created is not left behind";
    AppendTextLine(path("q.txt"), "1;1;0;third");
    EXPECT_EQ(ReadTextLines(path("q.txt")), (QStringList{"1;1;0;first", "1;1;0;third"}));
#endif
}

TEST(AnsiText, TellsWhetherEveryCharacterHasItsByte) {
    EXPECT_TRUE(IsAnsiText(QString()));
    EXPECT_TRUE(IsAnsiText(QStringLiteral("who? \u20ac \u00fc\u00df \u0178 \u2122")));
    EXPECT_FALSE(IsAnsiText(QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")));
    EXPECT_FALSE(IsAnsiText(QStringLiteral("dish \U0001F4E1")));
    EXPECT_FALSE(IsAnsiText(QStringLiteral("\u0100")));
}
