// The FTP client's reply parsing on bytes alone, without a server: how a reply's lines are read
// and where it ends, its limits, its code, and the ports of EPSV and PASV replies. Runs on both
// systems.
#include "link/FtpReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vakto;

namespace {

using Progress = FtpReplyReader::Progress;

// One row of the table below: the bytes handed to a fresh reader in a single Take, and all that is
// checked afterwards. A code of 0 stands both for "no code read" and for a real 000, so only the
// progress tells the two apart.
struct ReplyCase {
    const char* name;
    QByteArray bytes;
    Progress progress;
    int code;
    QByteArray firstLine;
    QByteArray left;  // what stays in the buffer for the next reply
    // Rows that complete or still wait leave this out and so also check that no fault is set.
    FtpReplyFault fault = FtpReplyFault::None;
};

TEST(FtpReplyReader, ReadsEachFormOfReplyToItsEnd) {
    // What is left shows how the reader works through the buffer. A finished line is taken out
    // even when the reply goes on or fails, so "220-a", "230 b" and "220-c" leave nothing behind
    // while the reader still waits. Only a line without its LF stays in the buffer. That reply is
    // open because 230 is another code and "220-c" has a hyphen; "220" followed by a blank or by
    // the line end would close it.
    const std::vector<ReplyCase> cases{
        {"one line", "220 Welcome\r\n", Progress::Complete, 220, "220 Welcome", ""},
        {"a bare LF ends a line too", "200 OK\n", Progress::Complete, 200, "200 OK", ""},
        {"a code alone", "230\r\n", Progress::Complete, 230, "230", ""},
        {"the next reply stays", "331 Password\r\n230 In\r\n", Progress::Complete, 331, "331 Password", "230 In\r\n"},
        {"multi-line to its end", "211-Features\r\n EPSV\r\n MDTM\r\n211 End\r\n200 next\r\n", Progress::Complete, 211,
         "211-Features", "200 next\r\n"},
        {"multi-line ended by the code alone", "220-a\r\n220\r\n", Progress::Complete, 220, "220-a", ""},
        {"another code inside does not end it", "220-a\r\n230 b\r\n220-c\r\n", Progress::NeedMore, 220, "220-a", ""},
        {"no line end yet", "220 Wel", Progress::NeedMore, 0, "", "220 Wel"},
        {"a CR alone is no line end", "220 Welcome\r", Progress::NeedMore, 0, "", "220 Welcome\r"},
        {"nothing yet", "", Progress::NeedMore, 0, "", ""},
        {"no code", "hello\r\n", Progress::Failed, 0, "hello", "", FtpReplyFault::Malformed},
        {"a short code", "22 x\r\n", Progress::Failed, 0, "22 x", "", FtpReplyFault::Malformed},
        {"four digits", "2200 x\r\n", Progress::Failed, 0, "2200 x", "", FtpReplyFault::Malformed},
        {"an empty line", "\r\n", Progress::Failed, 0, "", "", FtpReplyFault::Malformed},
        {"a letter in the code", "2a0 x\r\n", Progress::Failed, 0, "2a0 x", "", FtpReplyFault::Malformed},
        {"code 000 is read", "000 zero\r\n", Progress::Complete, 0, "000 zero", ""},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FtpReplyReader reader;
        // Take removes what it reads from its argument, so each row works on a copy.
        QByteArray pending = c.bytes;
        EXPECT_EQ(reader.Take(pending), c.progress);
        EXPECT_EQ(reader.Code(), c.code);
        EXPECT_EQ(reader.FirstLine(), c.firstLine);
        EXPECT_EQ(pending, c.left);
        EXPECT_EQ(reader.Fault(), c.fault);
    }
}

// The bytes arrive in pieces that split codes, text and the CR LF pairs, so the reader must keep
// its state from one Take to the next, and the caller must keep the same buffer.
TEST(FtpReplyReader, AReplyThatTricklesInIsTheSameReply) {
    const QByteArray bytes = "250-First\r\n250-Second\r\n250 Last\r\n220 next";
    for (int step : {1, 2, 3, 7}) {
        SCOPED_TRACE(step);
        FtpReplyReader reader;
        QByteArray pending;
        Progress progress = Progress::NeedMore;
        qsizetype at = 0;
        // The second condition ends the loop when the bytes run out, so a reader that never
        // completes fails the checks below instead of looping forever.
        while (progress == Progress::NeedMore && at < bytes.size()) {
            pending += bytes.mid(at, step);
            at += step;
            progress = reader.Take(pending);
        }
        EXPECT_EQ(progress, Progress::Complete);
        EXPECT_EQ(reader.Code(), 250);
        EXPECT_EQ(reader.FirstLine(), "250-First");
        // How much of the next reply is already in the buffer depends on the step. The first reply
        // has 33 bytes: with step 7 the loop stops at 35, with "22" in the buffer and "0 next" not
        // yet added; with step 3 it stops at 33 and the buffer is empty.
        EXPECT_EQ(pending + bytes.mid(at), "220 next");
        // A complete reply stays complete and takes nothing more.
        EXPECT_EQ(reader.Take(pending), Progress::Complete);
    }
}

TEST(FtpReplyReader, LimitsOfLinesBytesAndLineCount) {
    struct Case {
        const char* name;
        QByteArray bytes;
        FtpReplyFault fault;
        // A null array means that the rest is not checked; an empty one ("") means that nothing
        // may be left.
        QByteArray left;
    };
    // With the four bytes of "200 " this makes a line of exactly MaxReplyLine bytes, its line end
    // not counted. One more x is too long for a finished line. The row without a line end goes two
    // over, which not even a waiting CR could account for.
    const QByteArray longest(MaxReplyLine - 4, 'x');
    const QByteArray line1000(1000, 'y');
    // Grows past MaxReplyBytes before its closing line is added. The filler lines begin with a
    // blank, so none of them can end the reply early.
    QByteArray big = "211-big\r\n";
    while (big.size() <= MaxReplyBytes) big += " " + line1000 + "\r\n";
    // The opening line and MaxReplyLines fillers are one line more than allowed. The line that
    // breaks the limit is still taken from the buffer, so only "211 end" remains.
    QByteArray many = "211-many\r\n";
    for (int i = 0; i < MaxReplyLines; ++i) many += " l\r\n";
    const std::vector<Case> cases{
        {"a whole line too long", "200 " + longest + "x\r\n", FtpReplyFault::LineTooLong, ""},
        {"a line too long before its end", "200 " + longest + "xx", FtpReplyFault::LineTooLong, "200 " + longest + "xx"},
        {"too many bytes", big + "211 end\r\n", FtpReplyFault::TooLong, QByteArray()},
        {"too many lines", many + "211 end\r\n", FtpReplyFault::TooManyLines, "211 end\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtpReplyReader reader;
        QByteArray pending = c.bytes;
        EXPECT_EQ(reader.Take(pending), Progress::Failed);
        EXPECT_EQ(reader.Fault(), c.fault);
        if (!c.left.isNull()) {
            EXPECT_EQ(pending, c.left);
        }
        // A fault is final.
        pending += "200 OK\r\n";
        // A failed reader must not touch the buffer again, not even to take a good reply that
        // follows. Reading on needs a new reader.
        const QByteArray before = pending;
        EXPECT_EQ(reader.Take(pending), Progress::Failed);
        EXPECT_EQ(pending, before);
    }
    // At the limits themselves a reply is read.
    FtpReplyReader reader;
    QByteArray pending = "200 " + longest + "\r\n";
    EXPECT_EQ(reader.Take(pending), Progress::Complete);
    // A second reader is needed, because the first one has completed and takes nothing more.
    FtpReplyReader lines;
    QByteArray most = "211-many\r\n";
    // Counting starts at 2 because the opening and the closing line count too: MaxReplyLines - 2
    // fillers make exactly MaxReplyLines lines.
    for (int i = 2; i < MaxReplyLines; ++i) most += " l\r\n";
    most += "211 end\r\n";
    EXPECT_EQ(lines.Take(most), Progress::Complete);
}

// EXPECT_STREQ compares the characters, not the pointers, so a change of wording fails here.
TEST(FtpReplyReader, FaultsInTheClientsWords) {
    EXPECT_STREQ(FtpReplyFaultText(FtpReplyFault::Malformed), "malformed reply");
    EXPECT_STREQ(FtpReplyFaultText(FtpReplyFault::LineTooLong), "reply line too long");
    EXPECT_STREQ(FtpReplyFaultText(FtpReplyFault::TooLong), "reply too long");
    EXPECT_STREQ(FtpReplyFaultText(FtpReplyFault::TooManyLines), "reply has too many lines");
}

// A code is three digits followed by a blank, a hyphen or the end of the line. Since 000 is a
// valid result, failure is -1 and callers must not test for 0. This differs from the reader's
// Code(), which stays 0 after a malformed line.
TEST(FtpReplyCode, OfEachFormOfFirstLine) {
    const std::vector<std::pair<QByteArray, int>> cases{
        {"220 Welcome", 220}, {"230-More", 230}, {"530", 530}, {"000 x", 0}, {"999 x", 999},
        {"22", -1}, {"", -1}, {"220x", -1}, {"2200", -1}, {" 220 x", -1}, {"a20 x", -1},
    };
    for (const auto& [line, code] : cases) EXPECT_EQ(FtpReplyCode(line), code) << line.constData();
}

TEST(EpsvReply, PortOrNone) {
    // The delimiter may be another character than "|", as in "(!!!21!)", but has to stand three
    // times before the port and once after it. If digits were allowed, "(11164461)" would read as
    // port 6446 between ones. An expected -1 stands for no port, which includes 0 and numbers
    // above 65535.
    const std::vector<std::pair<QByteArray, int>> cases{
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 ok (!!!21!)", 21},
        {"229 (|||65535|)", 65535},
        {"229 text (|||1|) trailing", 1},
        {"229 Entering Extended Passive Mode (|||0|)", -1},
        {"229 Entering Extended Passive Mode (|||70000|)", -1},
        {"229 (|||123456|)", -1},
        {"229 Entering Extended Passive Mode", -1},
        {"229 (||6446|)", -1},
        {"229 (|||6446)", -1},
        {"229 (11164461)", -1},  // a digit is no delimiter
        {"229 ( 6446 )", -1},    // nor a blank
        {"229 (|||)", -1},
        {"229 (|||64a6|)", -1},
        {"(|||6446|)", -1},      // the parenthesis must follow the code
        {"", -1},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line.constData());
        // No row expects port 7, so finding it afterwards proves that the parser wrote nothing.
        quint16 port = 7;
        EXPECT_EQ(ParseEpsvPort(line, port), expected >= 0);
        EXPECT_EQ(port, expected >= 0 ? expected : 7) << "a failed parse leaves the port alone";
    }
}

TEST(PasvReply, PortOrNone) {
    // The port is the fifth number times 256 plus the sixth: 200,10 gives 51210. Parentheses are
    // not required, and the search passes over a lone number such as the 2 in "version 2". A
    // number above 255 or a port of 0 fails the whole parse.
    const std::vector<std::pair<QByteArray, int>> cases{
        {"227 Entering Passive Mode (127,0,0,1,200,10)", 200 * 256 + 10},
        {"227 Entering Passive Mode 10,0,0,2,0,21", 21},
        {"227 =192,168,1,1,255,255", 65535},
        {"227 Entering Passive Mode (127,0,0,1,300,1)", -1},
        {"227 Entering Passive Mode", -1},
        {"227 Entering Passive Mode (127,0,0,1,0,0)", -1},
        {"227 (1,2,3,4,5)", -1},
        {"227 version 2 then (127,0,0,1,4,1)", 4 * 256 + 1},  // the first six numbers in a row
        {"227 (1,2,3,4,5,6,7)", 5 * 256 + 6},
        {"227 (1,2,3,4,5,60000)", -1},
        {"227 (0001,2,3,4,5,6)", 5 * 256 + 6},  // leading zeros
        {"227 (00001,2,3,4,5,6)", 5 * 256 + 6},  // at most four digits a number: "0000", then "1,2,..."
        {"", -1},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line.constData());
        quint16 port = 7;
        EXPECT_EQ(ParsePasvPort(line, port), expected >= 0);
        EXPECT_EQ(port, expected >= 0 ? expected : 7);
    }
}

// The address is a 32-bit number whose highest byte comes first, so 0x7F000001 gives 127,0,0,1.
// The port is split the same way: 50000 is 195 * 256 + 80. A high byte of zero is still written,
// as in "0,21", and bytes of 255 must not turn negative.
TEST(PortCommand, ArgumentOfAddressAndPort) {
    EXPECT_EQ(PortArgument(0x7F000001, 50000), QStringLiteral("127,0,0,1,195,80"));
    EXPECT_EQ(PortArgument(0xC0A80A01, 21), QStringLiteral("192,168,10,1,0,21"));
    EXPECT_EQ(PortArgument(0xFFFFFFFF, 65535), QStringLiteral("255,255,255,255,255,255"));
}

}  // namespace
