/*
 * Checks the text form of records in both directions, with tables of input and expected output and
 * no files. A record is first built as "1;kind;third;text". The history line adds the time to that
 * text, and the queue line escapes its quotes. The other tests read lines back: they split them
 * into fields, derive the delay marker, and find the kind, the code and the place of the flag.
 */
#include "records/RecordLine.h"

#include <gtest/gtest.h>

using namespace vakto;

TEST(MessageRecord, RecordHistoryAndQueueLines) {
    // The kind counts only for messages and connected only shows in messages, since a command
    // writes 0 as its kind and its code as the third field.
    struct Case {
        int kind, code, connected;  // code -1: a message
        QString text;
        QString record;  // also the history line without ";1405"
        QString queue;
    };
    // A negative code selects a message. Code 0 or above makes a command, and the kind is then
    // ignored.
    const auto build = [](int kind, int code, int connected, const QString& text) {
        const Record record = code < 0 ? Record::Message(static_cast<RecordKind>(kind), text)
                                       : Record::Command(static_cast<CommandCode>(code), text);
        return RecordText(record, connected == 1);
    };
    // The escaping does not look at what precedes a quote: in a\b\'c the quote already has a
    // backslash and still gets another, while the one before b stays single. Line breaks are
    // replaced character by character, so CR LF leaves two spaces and a lone LF or CR one.
    const Case cases[] = {
        {1, -1, 1, "Good conditions on 2 m", "1;1;1;Good conditions on 2 m", "1;1;1;Good conditions on 2 m"},
        {1, -1, 0, "Good", "1;1;0;Good", "1;1;0;Good"},
        {2, -1, 0, "", "1;2;0;", "1;2;0;"},
        {2, -1, 1, "a;b", "1;2;1;a;b", "1;2;1;a;b"},
        {3, -1, 1, "Hello all", "1;3;1;Hello all", "1;3;1;Hello all"},
        // A command carries its code, whatever the connection.
        {0, 3, 1, "180", "1;0;3;180", "1;0;3;180"},
        {0, 3, 0, "", "1;0;3;", "1;0;3;"},
        {0, 4, 1, "DelServ", "1;0;4;DelServ", "1;0;4;DelServ"},
        // Each quote gets one backslash in the queue only; backslashes already there stay.
        {1, -1, 0, "it's \"fine\"", "1;1;0;it's \"fine\"", "1;1;0;it\\'s \\\"fine\\\""},
        {1, -1, 0, "a\\b\\'c", "1;1;0;a\\b\\'c", "1;1;0;a\\b\\\\'c"},
        {1, -1, 0, "\"'", "1;1;0;\"'", "1;1;0;\\\"\\'"},
        // A pasted line break must not split the record over two lines.
        {1, -1, 1, "one\r\ntwo\nthree\rfour", "1;1;1;one  two three four", "1;1;1;one  two three four"},
        {1, -1, 1, QStringLiteral("caf\u00e9 \u20ac"), QStringLiteral("1;1;1;caf\u00e9 \u20ac"),
         QStringLiteral("1;1;1;caf\u00e9 \u20ac")},
    };
    for (const Case& c : cases) {
        const QString record = build(c.kind, c.code, c.connected, c.text);
        EXPECT_EQ(record, c.record) << c.text.toStdString();
        // Both lines are made from the same record text, so the escaping of the queue cannot show
        // up in the history.
        EXPECT_EQ(HistoryLine(record, "1405"), c.record + ";1405");
        EXPECT_EQ(QueueLine(record), c.queue) << c.text.toStdString();
    }
    // An empty text leaves two semicolons side by side, which keeps the time in a field of its
    // own.
    EXPECT_EQ(HistoryLine(build(2, -1, 0, ""), "1405"), "1;2;0;;1405");
}

TEST(MessageRecord, SplitLikeTheJournalView) {
    struct Case {
        QString line, kind, third, text, time;
    };
    // The first two characters are skipped unread, whatever they are: "abcdef" leaves "cdef",
    // which has no separator and so is all time. In "1;2;0" the rest is "2;0", so 2 is the kind
    // and 0 the time. A text may hold semicolons because the time is cut off at the last one.
    const Case cases[] = {
        {"1;1;1;Good conditions on 2 m;1405", "1", "1", "Good conditions on 2 m", "1405"},
        {"1;2;0;;1405", "2", "0", "", "1405"},
        {"1;0;3;;0900", "0", "3", "", "0900"},
        {"1;1;1;a;b;c;1405", "1", "1", "a;b;c", "1405"},  // the time follows the last ";"
        {"1;1;0;1405", "1", "0", "", "1405"},              // no text field: all of it is time
        {"1;1;0;text;", "1", "0", "text", ""},
        {"1;2;0", "2", "", "", "0"},                       // only the kind has its ";"
        {"1;2;", "2", "", "", ""},
        {"1;2", "", "", "", "2"},                          // no separator at all
        {"abcdef", "", "", "", "cdef"},
        {"x", "", "", "", ""},
        {"", "", "", "", ""},
        {"9;1;1;lead is not read;1200", "1", "1", "lead is not read", "1200"},
    };
    for (const Case& c : cases) {
        const SplitLine s = SplitHistoryLine(c.line);
        EXPECT_EQ(s.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(s.third, c.third) << c.line.toStdString();
        EXPECT_EQ(s.text, c.text) << c.line.toStdString();
        EXPECT_EQ(s.time, c.time) << c.line.toStdString();
    }
}

TEST(MessageRecord, DelayMarkerOnlyForWaitingBlogAndLogRecords) {
    struct Case {
        QString kind, third, marker;
    };
    // The third field must be exactly "0", so "00" and " 0" give no star, whereas of the kind only
    // the first character is compared.
    const Case cases[] = {
        {"1", "0", "*"}, {"2", "0", "*"}, {"1", "1", " "}, {"2", "1", " "},
        {"3", "0", " "}, {"0", "0", " "}, {"", "0", " "}, {"1", "", " "},
        {"1", "00", " "}, {"1", " 0", " "}, {"12", "0", "*"},  // the kind's first character decides
    };
    for (const Case& c : cases)
        EXPECT_EQ(DelayMarker(SplitLine{c.kind, c.third, "t", "1405"}), c.marker)
            << c.kind.toStdString() << "/" << c.third.toStdString();
    // The whole way round: this blog record becomes "1;1;0;x;1405", splits into kind 1 and third
    // 0, and gets the star. The special record below has the same 0 but a kind that is never
    // marked.
    EXPECT_EQ(DelayMarker(SplitHistoryLine(HistoryLine(RecordText(Record::Message(RecordKind::Blog, "x"), false), "1405"))), "*");
    EXPECT_EQ(DelayMarker(SplitHistoryLine(HistoryLine(RecordText(Record::Message(RecordKind::Special, "x"), false), "1405"))), " ");
}

TEST(MessageRecord, KindsAndCodesAreReadFromTheFirstCharacter) {
    EXPECT_EQ(KindOfField(QStringLiteral("0")), RecordKind::Command);
    EXPECT_EQ(KindOfField(QStringLiteral("3")), RecordKind::Special);
    EXPECT_EQ(KindOfField(QStringLiteral("12")), RecordKind::Blog);
    // 4 is a command code, DeleteAll, but not a kind: kinds end at 3.
    EXPECT_EQ(KindOfField(QStringLiteral("4")), std::nullopt);
    EXPECT_EQ(KindOfField(QString()), std::nullopt);
    EXPECT_EQ(CodeOfField(QStringLiteral("4")), CommandCode::DeleteAll);
    // The first character is the minus sign, not a digit, so the 1 after it is not reached. The
    // leading space in the next check has the same effect.
    EXPECT_EQ(CodeOfField(QStringLiteral("-1")), std::nullopt);
    EXPECT_EQ(CodeOfField(QStringLiteral(" 2")), std::nullopt);
}

TEST(MessageRecord, FlagPositionInCharactersAndBytes) {
    // The two numbers are the expected positions for the two FlagChange values, and -1 means that
    // the line has no flag to change.
    struct Case {
        const char* line;
        qsizetype blogAndLog, everyFlaggedKind;
    };
    // Positions count from 0: in "1;1;1;text" the fields before the flag take up 0 to 3, so the
    // flag is at 4. "1;1;" has just four characters, so position 4 would lie past its end.
    const Case cases[] = {
        {"1;1;1;text", 4, 4},
        {"1;2;0;", 4, 4},
        {"1;3;1;special", -1, 4},  // a special message has a flag, which the delayed marking leaves
        {"1;0;3;180", -1, -1},     // a command's third field is its code
        {"1;12;1;x", 4, 4},        // the kind is read from its first character, as everywhere
        {"1;9;1;x", -1, -1},
        {"1;1;", -1, -1},          // too short to hold a flag
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        const QString line = QString::fromLatin1(c.line);
        EXPECT_EQ(FlagPositionIn(line, FlagChange::BlogAndLog), c.blogAndLog) << c.line;
        EXPECT_EQ(FlagPositionIn(line, FlagChange::EveryFlaggedKind), c.everyFlaggedKind) << c.line;
        // The overload for bytes must agree with the one for characters, so that a position found
        // in a line also holds for the same line as stored in a one-byte encoding.
        EXPECT_EQ(FlagPositionIn(QByteArrayView(c.line), FlagChange::BlogAndLog), c.blogAndLog) << c.line;
        EXPECT_EQ(FlagPositionIn(QByteArrayView(c.line), FlagChange::EveryFlaggedKind), c.everyFlaggedKind) << c.line;
    }
}
