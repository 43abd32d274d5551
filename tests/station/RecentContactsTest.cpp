// The duplicate memory read back from the ADIF log's last records after a restart.
#include "station/RecentContacts.h"
#include "common/VaktoError.h"

#include "adif/AdifLog.h"
#include "intake/ContactDatagram.h"
#include "station/ContactEntry.h"

#include "TempDir.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace vakto;

namespace {

const QDateTime Now(QDate(2024, 1, 16), QTime(12, 0), Qt::UTC);

struct Contact {
    QString call;
    QDateTime start;
    QString band = QStringLiteral("2M");
    QString notes = QString();
};

QByteArray Line(const Contact& c) {
    AdifValues v;
    v.band = c.band;
    v.qsoDate = c.start.date().toString(QStringLiteral("yyyyMMdd"));
    v.timeOn = c.start.time().toString(QStringLiteral("HHmm"));
    v.call = c.call;
    v.mode = QStringLiteral("FT8");
    v.info = c.notes;
    return AdifRecordLine(v, StationState{}).toLatin1() + "\r\n";
}

QString Key(const Contact& c) {
    LoggedContact l;
    l.call = c.call;
    l.date = c.start.date();
    l.timeOn = c.start.time();
    l.band = c.band;
    return ContactKey(l);
}

QByteArray Header() {
    QByteArray head;
    for (const QString& line : AdifHeaderLines()) head += line.toLatin1() + "\r\n";
    return head;
}

// count contacts, one every step seconds, the last one at last.
QList<Contact> Contacts(int count, const QDateTime& last, const QString& prefix = QStringLiteral("XX"),
                        int step = 60) {
    QList<Contact> out;
    for (int i = 0; i < count; ++i) out.append({prefix + QString::number(i), last.addSecs(step * (i - count + 1))});
    return out;
}

QSet<QString> Keys(const QList<Contact>& contacts) {
    QSet<QString> keys;
    for (const Contact& c : contacts) keys.insert(Key(c));
    return keys;
}

// The sets compared, with the sizes and a few keys of the difference when they differ.
::testing::AssertionResult SameKeys(const QSet<QString>& got, const QSet<QString>& wanted) {
    if (got == wanted) return ::testing::AssertionSuccess();
    QStringList missing = QSet<QString>(wanted).subtract(got).values();
    QStringList extra = QSet<QString>(got).subtract(wanted).values();
    missing.sort();
    extra.sort();
    return ::testing::AssertionFailure() << got.size() << " keys, " << wanted.size() << " wanted; missing "
                                         << missing.mid(0, 5).join(u' ').toStdString() << "; not wanted "
                                         << extra.mid(0, 5).join(u' ').toStdString();
}

class AdifTail : public InTempDir {
protected:
    QString Log() const { return journal.AdifLogFile(); }
    void Write(const QList<Contact>& contacts, const QByteArray& before = Header()) {
        QByteArray bytes = before;
        for (const Contact& c : contacts) bytes += Line(c);
        WriteBytes(Log(), bytes);
    }
    void Append(const QList<Contact>& contacts) {
        QFile f(Log());
        ASSERT_TRUE(f.open(QIODevice::Append));
        for (const Contact& c : contacts) f.write(Line(c));
    }
};

}  // namespace

TEST_F(AdifTail, NoLogNoKeys) {
    EXPECT_TRUE(RecentContactKeys(Log(), Now).isEmpty());
    WriteBytes(Log(), "");
    EXPECT_TRUE(RecentContactKeys(Log(), Now).isEmpty());
    WriteBytes(Log(), Header());
    EXPECT_TRUE(RecentContactKeys(Log(), Now).isEmpty());
}

TEST_F(AdifTail, AFifoInTheLogsPlaceIsAnErrorNotAWait) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    ASSERT_EQ(::mkfifo(QFile::encodeName(Log()).constData(), 0600), 0);
    EXPECT_THROW(RecentContactKeys(Log(), Now), VaktoError);
#endif
}

TEST_F(AdifTail, TheContactsOfTheLastDay) {
    const QList<Contact> old = Contacts(2000, Now.addDays(-2), QStringLiteral("OLD"));
    const QList<Contact> recent = {
        {QStringLiteral("EDGE"), Now.addDays(-1)},  // exactly one day before: still in
        {QStringLiteral("A1A"), Now.addSecs(-3600)},
        {QStringLiteral("B2B"), Now},
        {QStringLiteral("C3C"), Now.addSecs(600)},  // a clock ahead: in
    };
    const Contact tooOld{QStringLiteral("GONE"), Now.addDays(-1).addSecs(-60)};
    Write(old + QList<Contact>{tooOld} + recent);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(recent)));
}

TEST_F(AdifTail, AtMostTheLast10000Records) {
    const QList<Contact> all = Contacts(10500, Now, QStringLiteral("XX"), 5);  // all in the day
    Write(all);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(all.mid(500))));
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now, 5), Keys(all.mid(10495))));
    EXPECT_TRUE(RecentContactKeys(Log(), Now, 0).isEmpty());
}

TEST_F(AdifTail, RecordsThatAreNoContactCountButGiveNoKey) {
    const QList<Contact> recent = Contacts(3, Now);
    QByteArray typed = "<BAND:2>2M<QSO_DATE:7>2024116<TIME_ON:4>1200<CALL:3>T1T<EOR>\r\n";  // a date of 7 digits
    Write(recent, Header() + typed);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(recent)));
    // The limit counts it: of the last 4 records, one is no contact.
    Write(recent.mid(0, 1), Header());
    Append(recent.mid(1, 1));
    {
        QFile f(Log());
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(typed);
    }
    Append(recent.mid(2, 1));
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now, 4), Keys(recent)));
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now, 3), Keys(recent.mid(1))));
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now, 2), Keys(recent.mid(2, 1))));
    // A last record cut short (a crash during an append by some program) is passed over.
    QFile f(Log());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("<BAND:2>2M<QSO_DATE:8>20240116<TIME_ON:4>1159<CALL:3>C");
    f.close();
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(recent)));
}

TEST_F(AdifTail, TheKeyOfARecordIsTheKeyOfItsContact) {
    // A contact from the network written as it is posted, read back after a restart.
    LoggedContact c;
    c.call = QStringLiteral("dl1\u00e4bc/p");
    c.date = QDate(2024, 1, 16);
    c.timeOn = QTime(11, 58, 30);
    c.band = QStringLiteral("70CM");
    c.mode = QStringLiteral("FT4");
    c.name = QStringLiteral("Gr\u00fc\u00dfe");
    AppendAdifRecord(Log(), ContactAdifValues(c), StationState{});
    LoggedContact noBand = c;
    noBand.call = QStringLiteral("A1A");
    noBand.band.clear();
    AppendAdifRecord(Log(), ContactAdifValues(noBand), StationState{});
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), (QSet<QString>{ContactKey(c), ContactKey(noBand)})));
}

TEST_F(AdifTail, LongRecordsAndAContactLoggedLateAmongRecentOnes) {
    QList<Contact> contacts = Contacts(400, Now);
    contacts[100].notes = QString(200 * 1024, u'n');  // longer than a piece of the reading
    contacts[300].notes = QString(70 * 1024, u'm');
    const Contact late{QStringLiteral("LATE"), Now.addDays(-30)};  // typed in a month later
    contacts.insert(200, late);
    Write(contacts);
    QList<Contact> recent = contacts;
    recent.removeAt(200);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(recent)));
}

TEST_F(AdifTail, OnlyTheTailIsRead) {
    // 64 GiB of something that is no log (a hole of zero bytes, which takes no room on the disk)
    // before the records: the reading stops before it, or gives up within a megabyte of it.
    WriteBytes(Log(), Header() + "\r\n");
    constexpr qint64 Huge = qint64(64) << 30;
    {
        // QFile's resize is 64-bit on both systems (MinGW's truncate() takes a 32-bit length).
        QFile f(Log());
        if (!f.resize(Huge)) GTEST_SKIP() << "no sparse file of 64 GiB here: " << f.errorString().toStdString();
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.size(), Huge);
        f.write("\r\n");
    }
    const QList<Contact> few = Contacts(30, Now, QStringLiteral("F"));
    Append(few);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(few)));

    const QList<Contact> many = Contacts(10200, Now.addSecs(3600), QStringLiteral("M"), 5);
    Append(many);
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now.addSecs(3600)), Keys(many.mid(200))));

    // Not zeros but noise of ADIF's own characters, with no record end in it.
    QByteArray noise(3 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = "<>:9EOR\r\n x"[(i * 7919) % 11];
    Write(few, noise + "\r\n");
    EXPECT_TRUE(SameKeys(RecentContactKeys(Log(), Now), Keys(few)));
}
