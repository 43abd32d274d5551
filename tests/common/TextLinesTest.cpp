// Long inputs for the text boundary: the decoder and the line splitter look at eight bytes at a
// time and the piecewise reader cuts a file into pieces, so every byte value, every line end and
// every alignment must come out as the plain byte-by-byte reading gives it.
#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"

#include "TempDir.h"

#include <QFile>

#include <random>

using namespace vakto;

namespace {

// One byte at a time: the reference the fast paths must agree with.
QString DecodeByteByByte(const QByteArray& bytes) {
    QString out;
    for (char b : bytes) out += FromAnsi(QByteArray(1, b));
    return out;
}

QStringList SplitByteByByte(const QByteArray& bytes) {
    QStringList lines;
    QByteArray line;
    bool open = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines << DecodeByteByByte(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
            open = true;
        }
    }
    if (open) lines << DecodeByteByByte(line);
    return lines;
}

// Text with every kind of line end and, now and then, bytes of the upper half.
QByteArray MixedBytes(std::mt19937& random, qsizetype size) {
    static const char* const ends[] = {"\r\n", "\r", "\n", "\n\r", "\r\r\n"};
    QByteArray bytes;
    while (bytes.size() < size) {
        const int kind = static_cast<int>(random() % 40);
        if (kind == 0)
            bytes += ends[random() % 5];
        else if (kind == 1)
            bytes += static_cast<char>(0x80 + random() % 0x80);
        else
            bytes += static_cast<char>('a' + random() % 26);
    }
    return bytes;
}

QStringList LinesOneByOne(const QString& path) {
    QStringList lines;
    ForEachTextLine(path, [&lines](const QString& line) { lines << line; });
    return lines;
}

}  // namespace

TEST(AnsiTextLong, EveryHighByteAtEveryPlaceDecodesAsAlone) {
    for (int b = 0x80; b < 0x100; ++b) {
        for (int at = 0; at < 24; ++at) {
            QByteArray bytes(24, 'x');
            bytes[at] = static_cast<char>(b);
            const QString text = FromAnsi(bytes);
            ASSERT_EQ(text.size(), 24);
            EXPECT_EQ(text.at(at), FromAnsi(QByteArray(1, static_cast<char>(b))).at(0)) << b << "@" << at;
            EXPECT_EQ(text.count(QLatin1Char('x')), 23) << b << "@" << at;
            EXPECT_EQ(ToAnsi(text), bytes) << b << "@" << at;
        }
    }
}

TEST(AnsiTextLong, SplitLinesAgreesWithByteByByteReading) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const QByteArray bytes = MixedBytes(random, 1 + round * 37);
        EXPECT_EQ(SplitLines(bytes), SplitByteByByte(bytes)) << round;
    }
    // A line end in each of the eight places of a word, and lines of every short length.
    for (int length = 0; length < 20; ++length) {
        const QByteArray line(length, 'q');
        for (const char* end : {"\r\n", "\r", "\n"}) {
            const QByteArray bytes = line + end + line + end + line;
            EXPECT_EQ(SplitLines(bytes), SplitByteByByte(bytes)) << length << end;
        }
    }
}

class ForEachTextLineTest : public InTempDir {
protected:
    void Check(const QByteArray& bytes, const char* what) {
        WriteBytes(path("f.txt"), bytes);
        const QStringList whole = ReadTextLines(path("f.txt"));
        EXPECT_EQ(whole, SplitByteByByte(bytes)) << what;
        EXPECT_EQ(LinesOneByOne(path("f.txt")), whole) << what;
    }
};

TEST_F(ForEachTextLineTest, GivesTheLinesOfReadTextLinesWhereverThePiecesEnd) {
    constexpr qsizetype Piece = 64 * 1024;  // the reader's piece size
    Check({}, "empty file");
    Check("one", "no line end");
    Check("one\r\ntwo\r\n", "CR LF");
    Check("a\rb\nc\r", "final CR");

    std::mt19937 random(11);
    Check(MixedBytes(random, 3 * Piece + 123), "mixed, several pieces");

    // A CR LF, a lone CR, a lone LF and an empty line right at the piece boundaries.
    for (qsizetype at : {Piece - 2, Piece - 1, Piece, Piece + 1}) {
        for (const char* end : {"\r\n", "\r", "\n", "\n\n", "\r\r"}) {
            QByteArray bytes(at, 'x');
            bytes += end;
            bytes += "tail";
            Check(bytes, end);
            bytes += "\r\n";
            Check(bytes, end);
        }
    }

    // No LF at all: the whole file is one growing piece, cut only at CRs.
    QByteArray crOnly;
    for (int i = 0; i < 3000; ++i) crOnly += "line number " + QByteArray::number(i) + "\xe9\x80\r";
    Check(crOnly, "CR only");
    Check(QByteArray(2 * Piece + 5, 'y'), "one long line");
}

TEST_F(ForEachTextLineTest, ALineLongerThanTheLimitKeepsItsBeginningAndItsEnd) {
    constexpr qsizetype Piece = 64 * 1024;
    constexpr qsizetype Max = 1000;
    std::mt19937 random(5);
    // Lines of every kind of length around the limit and across pieces, with every line end.
    QList<QByteArray> lines;
    for (qsizetype length : {qsizetype(0), Max - 1, Max, Max + 1, 3 * Max + 7, Piece - 3, Piece + 11, 5 * Piece}) {
        QByteArray line;
        while (line.size() < length) line += static_cast<char>('a' + random() % 26);
        lines << line;
    }
    lines << QByteArray(2 * Piece, 'z') + "\xe9;1405";  // a history line's end: its time
    const char* const ends[] = {"\r\n", "\r", "\n"};
    QByteArray bytes = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < lines.size(); ++i) bytes += lines[i] + ends[i % 3];
    WriteBytes(path("f.txt"), bytes);

    QStringList got;
    ForEachTextLine(path("f.txt"), [&got](const QString& line) { got << line; }, Max);
    ASSERT_EQ(got.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray expected = line.size() <= Max ? line : line.left(Max / 2) + line.right(Max / 2);
        EXPECT_EQ(got[i], FromAnsi(expected)) << "line " << i << " of " << line.size() << " bytes";
    }
    EXPECT_TRUE(got.last().endsWith(QStringLiteral("\u00e9;1405")));
}

TEST_F(ForEachTextLineTest, MissingFileThrowsWithItsName) {
    int seen = 0;
    try {
        ForEachTextLine(path("missing.txt"), [&seen](const QString&) { ++seen; });
        FAIL() << "a missing file must fail";
    } catch (const VaktoError& e) {
        EXPECT_TRUE(e.message().contains(path("missing.txt"))) << e.message().toStdString();
    }
    EXPECT_EQ(seen, 0);
}
