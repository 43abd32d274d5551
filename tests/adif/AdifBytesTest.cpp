/*
 * Checks reading ADIF records straight from bytes: where the records begin, how far each one
 * reaches, how its values decode, and when reading stops. Most tests go through Records, which
 * finds the end of the header, visits each record from there and copies its span and decoded
 * fields. Tests about the visitor or about raw views call ForEachAdifRecord themselves, since the
 * copies would hide what they check.
 */
#include "adif/AdifBytes.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vakto;

namespace {

// Holds copies, so a result stays usable after the visit and after the input bytes are gone.
struct Read {
    QByteArray span;  // the record's bytes, begin to end
    QHash<QString, QString> fields;
};

QList<Read> Records(const QByteArray& bytes, AdifCoding coding = AdifCoding::Windows1252) {
    QList<Read> out;
    ForEachAdifRecord(bytes, AdifRecordsStart(bytes), [&](const AdifRecordBytes& r) {
        // EXPECT rather than ASSERT: a failed ASSERT returns without a value, which a lambda
        // returning bool cannot do.
        EXPECT_GE(r.begin, 0);
        EXPECT_LE(r.begin, r.end);
        EXPECT_LE(r.end, bytes.size());
        out.append({bytes.mid(r.begin, r.end - r.begin), DecodeAdifRecord(r, coding)});
        return true;
    });
    return out;
}

}  // namespace

TEST(AdifBytes, RecordsWithTheirPlaceInTheBytes) {
    // The five bytes of notes, "a<b>c", contain something that looks like a tag; only counting by
    // length keeps it in the value. BAND carries a type after its length.
    const QByteArray bytes = "Vakto <x:1>y\r\n<EOH>\r\n<Call:3>A1A<BAND:2:E>2m<EOR>\r\n"
                             "<call:0> <notes:5>a<b>c <eor> <call:3>B2B";
    const QList<Read> records = Records(bytes);
    // ASSERT, because the lines below index both records.
    ASSERT_EQ(records.size(), 2);  // the last record has no <EOR>
    EXPECT_EQ(records[0].span, QByteArray("<Call:3>A1A<BAND:2:E>2m<EOR>"));
    EXPECT_EQ(records[0].fields.value(QStringLiteral("CALL")), QStringLiteral("A1A"));
    EXPECT_EQ(records[0].fields.value(QStringLiteral("BAND")), QStringLiteral("2m"));
    EXPECT_FALSE(records[0].fields.contains(QStringLiteral("X")));  // the header's
    EXPECT_EQ(records[1].span, QByteArray("<call:0> <notes:5>a<b>c <eor>"));
    EXPECT_EQ(records[1].fields.value(QStringLiteral("NOTES")), QStringLiteral("a<b>c"));
    // A length of zero still makes the field present, with an empty value.
    EXPECT_TRUE(records[1].fields.contains(QStringLiteral("CALL")));

    // A header that starts with a tag (another program's log) is still no record's part: a
    // record's bytes, which an edit replaces, begin after its <EOH>.
    const QList<Read> tagged = Records("<ADIF_VER:5>3.1.4<PROGRAMID:3>abc<EOH>\r\n<CALL:3>A1A<EOR>\r\n");
    ASSERT_EQ(tagged.size(), 1);
    EXPECT_EQ(tagged[0].span, QByteArray("<CALL:3>A1A<EOR>"));
    EXPECT_EQ(tagged[0].fields.keys(), QStringList{QStringLiteral("CALL")});
}

TEST(AdifBytes, WhereTheRecordsStart) {
    struct Case { QByteArray bytes; qsizetype start; };
    // "head <EOH>" is 10 bytes, so the start lies directly after the ">" and the line break that
    // follows is not skipped. Without a complete mark the start is 0.
    const Case cases[] = {
        {"<call:3>A1A<eor>", 0},
        {"head <EOH>\r\n<call:3>A1A<eor>", 10},
        {"head <eoh><call:3>A1A<eor>", 10},
        {"no header mark", 0},
        {"", 0},
        {"head <EOH", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(AdifRecordsStart(c.bytes), c.start) << c.bytes.constData();
}

TEST(AdifBytes, LengthsCountBytesWhateverTheCoding) {
    // "Grüße" in Latin-1 (5 bytes) and in UTF-8 (7 bytes); a CR LF inside a value is part of it.
    const QByteArray latin1 = "<name:5>Gr\xfc\xdf" "e<notes:22>first line\nsecond line<eor>";
    // "Gr" is 2 bytes, the two accented letters 2 each and "e" 1, which makes 7; the euro sign
    // alone takes 3. The literal is split before "e" because a hex escape would otherwise take
    // that letter in as another digit.
    const QByteArray utf8 = "<name:7>Gr\xc3\xbc\xc3\x9f" "e<notes:3>\xe2\x82\xac<eor>";
    // The byte fc cannot occur in UTF-8, so these bytes fall back to Latin-1. Pure ASCII reads the
    // same either way and counts as UTF-8.
    EXPECT_EQ(Utf8ElseLatin1(latin1), AdifCoding::Latin1);
    EXPECT_EQ(Utf8ElseLatin1(utf8), AdifCoding::Utf8);
    EXPECT_EQ(Utf8ElseLatin1(QByteArray("plain")), AdifCoding::Utf8);

    const QList<Read> l = Records(latin1, AdifCoding::Latin1);
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].fields.value(QStringLiteral("NAME")), QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(l[0].fields.value(QStringLiteral("NOTES")), QStringLiteral("first line\nsecond line"));
    const QList<Read> u = Records(utf8, AdifCoding::Utf8);
    ASSERT_EQ(u.size(), 1);
    EXPECT_EQ(u[0].fields.value(QStringLiteral("NAME")), QStringLiteral("Gr\u00fc\u00dfe"));
    EXPECT_EQ(u[0].fields.value(QStringLiteral("NOTES")), QStringLiteral("\u20ac"));
    // This program's files: Windows-1252, one byte one character.
    EXPECT_EQ(DecodeAdifValue("\x80\xe9", AdifCoding::Windows1252), QStringLiteral("\u20ac\u00e9"));
    // Byte 80 tells the two codings apart: a euro sign in Windows-1252, a control character in
    // Latin-1. Byte e9 is the same letter in both.
    EXPECT_EQ(DecodeAdifValue("\x80\xe9", AdifCoding::Latin1), QStringLiteral("\u0080\u00e9"));
}

TEST(AdifBytes, ValueByNameWithoutCaseTheLastOfANameWins) {
    const QByteArray bytes = "<Call:3>A1A<MODE:3>FT8<call:3>B2B<eor>";
    ForEachAdifRecord(bytes, 0, [](const AdifRecordBytes& r) {
        // Both spellings of the name match, and the later B2B hides A1A.
        EXPECT_EQ(r.Value(QLatin1StringView("CALL")), QByteArrayView("B2B"));
        EXPECT_EQ(r.Value(QLatin1StringView("mode")), QByteArrayView("FT8"));
        EXPECT_TRUE(r.Value(QLatin1StringView("BAND")).isEmpty());
        return true;
    });
    // The decoded fields must follow the same rule as the lookup in the raw bytes.
    EXPECT_EQ(Records(bytes)[0].fields.value(QStringLiteral("CALL")), QStringLiteral("B2B"));
}

TEST(AdifBytes, ReadingStopsAtABadLengthAndWhenTheVisitorSaysSo) {
    struct Case { const char* name; QByteArray bytes; int records; };
    // Each bad length follows one good record, so a count of 1 shows that the good one was
    // delivered and the damaged one was not. In the first case a sound record comes after the
    // damage and must stay unread: the reader does not look for a new place to begin. Blanks
    // around a length are accepted, and a lone end mark counts as a record without fields.
    const Case cases[] = {
        {"length past the end", "<call:3>A1A<eor><call:99>A1A<eor><call:3>B2B<eor>", 1},
        {"negative length", "<call:3>A1A<eor><call:-1>A1A<eor>", 1},
        {"length not a number", "<call:3>A1A<eor><call:x>A1A<eor>", 1},
        {"huge length", "<call:3>A1A<eor><call:99999999999999999999>A<eor>", 1},
        {"length with blanks and a type", "<call: 3 :S>A1A<eor>", 1},
        {"unclosed tag", "<call:3>A1A<eor><call:3", 1},
        {"empty", "", 0},
        {"only brackets", "<<<<>>>>", 0},
        {"lone eor", "<eor>", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Records(c.bytes).size(), c.records) << c.name;

    int seen = 0;
    ForEachAdifRecord(QByteArray("<a:1>1<eor><a:1>2<eor><a:1>3<eor>"), 0, [&](const AdifRecordBytes&) {
        // True for the first record (1 < 2), false for the second (2 < 2), so the third is never
        // visited.
        return ++seen < 2;
    });
    EXPECT_EQ(seen, 2);
}

TEST(AdifBytes, NeverReadsOutsideTheBytes) {
    // Every cut of a record and random bytes: each view lies inside the bytes given (a copy that
    // ends exactly where the bytes end, so that a read past it would be caught by the sanitizers).
    const QByteArray whole = "<adif_ver:5>3.1.0 <EOH> <call:5>XX9AB <notes:4>a\r\nb <qso_date:8>20240115 <eor>";
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    QRandomGenerator rng(7);
    QList<QByteArray> inputs;
    // Runs from the empty input up to and including the whole text, so a cut falls inside every
    // tag, length and value.
    for (qsizetype n = 0; n <= whole.size(); ++n) inputs.append(whole.left(n));
    for (int i = 0; i < 200; ++i) {
        QByteArray noise(rng.bounded(1, 200), Qt::Uninitialized);
        // The alphabet has 22 characters, matching the bound, and is limited to those that form
        // tags, lengths and end marks, so the noise often gets past the first checks.
        for (char& b : noise) b = "<>:0123456789eorEOR \r\n"[rng.bounded(22)];
        inputs.append(noise);
    }
    for (const QByteArray& input : inputs) {
        const QByteArray exact(input.constData(), input.size());
        const char* first = exact.constData();
        const char* last = first + exact.size();
        ForEachAdifRecord(exact, AdifRecordsStart(exact), [&](const AdifRecordBytes& r) {
            for (const AdifFieldBytes& f : r.fields) {
                // An empty value may have no address inside the buffer, so only values with bytes
                // are checked; names must always lie inside. The end may equal last, which is one
                // past the final byte.
                EXPECT_TRUE(f.value.isEmpty() || (f.value.data() >= first && f.value.data() + f.value.size() <= last));
                EXPECT_TRUE(f.name.data() >= first && f.name.data() + f.name.size() <= last);
            }
            return true;
        });
    }
    // The whole record reads back, line break and all.
    const QList<Read> records = Records(whole);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].fields.value(QStringLiteral("NOTES")), QStringLiteral("a\r\nb"));
}
