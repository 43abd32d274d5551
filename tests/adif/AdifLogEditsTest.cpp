// A logging program's edit or deletion of a contact, carried into the ADIF log.
#include "adif/AdifBytes.h"
#include "adif/AdifLogEdits.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "station/ContactEntry.h"

#include "TempDir.h"

#include <QFile>

#include <csignal>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif
#include <sys/stat.h>

using namespace vakto;

namespace {

ContactIdentity Identity(const char* id, const char* call, const char* date, const char* time, const char* band) {
    return {QString::fromLatin1(id), QString::fromLatin1(call), QString::fromLatin1(date), QString::fromLatin1(time),
            QString::fromLatin1(band)};
}

const QByteArray Header = "Vakto by QX7K\r\n<EOH>\r\n";

// A record line as this program writes it for a network contact.
QByteArray Line(const QString& call, const QString& timeOn, const QString& loggerId = QString(),
                const QString& band = QStringLiteral("2M")) {
    // The line carries no line end, so each test adds the one it is about. The date and the mode
    // are the same for every record.
    AdifValues v;
    v.band = band;
    v.qsoDate = QStringLiteral("20240115");
    v.timeOn = timeOn;
    v.call = call;
    v.mode = QStringLiteral("CW");
    v.loggerId = loggerId;
    return AdifRecordLine(v, StationState{}).toLatin1();
}

const QString Id1 = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Id2 = QStringLiteral("fedcba9876543210fedcba9876543210");

class AdifEdits : public InTempDir {
protected:
    QString Log() const { return journal.AdifLogFile(); }
};

}  // namespace

// When both sides have an id, the ids alone decide, whatever their case; otherwise call, date,
// start to the minute and band must all agree. An empty call or date, or a start such as "12",
// matches nothing, not even its equal, whereas two missing bands count as the same band.
TEST(ContactIdentity, TheMatchRule) {
    struct Case {
        const char* name;
        ContactIdentity record;
        ContactIdentity wanted;
        bool same;
    };
    const Case cases[] = {
        {"ids equal, everything else edited", Identity("ab12", "A1A", "20240115", "1234", "2M"),
         Identity("AB12", "B2B", "20240116", "0000", "70CM"), true},
        {"ids differ, the rest equal", Identity("ab12", "A1A", "20240115", "1234", "2M"),
         Identity("ab13", "A1A", "20240115", "1234", "2M"), false},
        {"record without id: the rest decides", Identity("", "A1A", "20240115", "1234", "2M"),
         Identity("ab12", "A1A", "20240115", "1234", "2M"), true},
        {"no id wanted: the rest decides", Identity("ab12", "A1A", "20240115", "1234", "2M"),
         Identity("", "A1A", "20240115", "1234", "2M"), true},
        {"seconds do not count", Identity("", "A1A", "20240115", "123410", "2M"),
         Identity("", "A1A", "20240115", "1234", "2M"), true},
        {"case of call and band does not count", Identity("", "a1a", "20240115", "1234", "2m"),
         Identity("", "A1A", "20240115", "1234", "2M"), true},
        {"another call", Identity("", "A1A", "20240115", "1234", "2M"), Identity("", "A1B", "20240115", "1234", "2M"),
         false},
        {"another day", Identity("", "A1A", "20240115", "1234", "2M"), Identity("", "A1A", "20240116", "1234", "2M"),
         false},
        {"another minute", Identity("", "A1A", "20240115", "1234", "2M"), Identity("", "A1A", "20240115", "1235", "2M"),
         false},
        {"another band", Identity("", "A1A", "20240115", "1234", "2M"), Identity("", "A1A", "20240115", "1234", "70CM"),
         false},
        {"both without a band", Identity("", "A1A", "20240115", "1234", ""), Identity("", "A1A", "20240115", "1234", ""),
         true},
        {"empty call", Identity("", "", "20240115", "1234", "2M"), Identity("", "", "20240115", "1234", "2M"), false},
        {"empty date", Identity("", "A1A", "", "1234", "2M"), Identity("", "A1A", "", "1234", "2M"), false},
        {"time too short", Identity("", "A1A", "20240115", "12", "2M"), Identity("", "A1A", "20240115", "12", "2M"),
         false},
        {"nothing at all", ContactIdentity{}, ContactIdentity{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSameContact(c.record, c.wanted), c.same) << c.name;
}

TEST(ContactIdentity, OfALoggedContactAndOfARecord) {
    LoggedContact c;
    c.call = QStringLiteral("YY2ZZ");
    c.date = QDate(2024, 1, 15);
    c.timeOn = QTime(12, 36, 56);
    c.band = QStringLiteral("2M");
    c.loggerId = Id1;
    // The second argument takes the place of the contact's call, so that a record still filed
    // under the call it had before an edit can be found.
    const ContactIdentity edited = IdentityOfLoggedContact(c, QStringLiteral("YY2Z"));
    EXPECT_EQ(edited.call, QStringLiteral("YY2Z"));
    EXPECT_EQ(edited.date, QStringLiteral("20240115"));
    // The seconds are cut off, not rounded: 12:36:56 would round to 1237.
    EXPECT_EQ(edited.timeOn, QStringLiteral("1236"));
    EXPECT_EQ(edited.band, QStringLiteral("2M"));
    EXPECT_EQ(edited.loggerId, Id1);
    EXPECT_EQ(IdentityOfLoggedContact(c).call, QStringLiteral("YY2ZZ"));

    // The record written for a contact is found by the contact's identity, with or without the id.
    const QHash<QString, QString> record = ReadAdifRecords(QByteArray(Line("YY2ZZ", "1236", Id1))).value(0);
    EXPECT_TRUE(IsSameContact(IdentityOfRecord(record), IdentityOfLoggedContact(c)));
    // With the id gone on one side, the match falls back to call, date, start and band. The next
    // check passes on those four, and the last one fails on the call alone.
    c.loggerId.clear();
    EXPECT_TRUE(IsSameContact(IdentityOfRecord(record), IdentityOfLoggedContact(c)));
    EXPECT_FALSE(IsSameContact(IdentityOfRecord(record), IdentityOfLoggedContact(c, QStringLiteral("YY2X"))));
}

TEST(ContactIdentity, WhatALogLineShowsChanged) {
    const QHash<QString, QString> old = {{"CALL", "YY2Z"}, {"BAND", "2M"}, {"MODE", "SSB"}, {"SUBMODE", "USB"},
                                         {"RST_SENT", "59"}};
    AdifValues now;
    now.call = QStringLiteral("YY2Z");
    now.band = QStringLiteral("2M");
    now.mode = QStringLiteral("SSB");
    now.submode = QStringLiteral("USB");
    // The old record has 59, so the next check fails if a changed report alone counts as a change.
    now.sentReport = QStringLiteral("55");  // not shown as the contact's identity
    EXPECT_FALSE(CallBandOrModeChanged(old, now));
    now.call = QStringLiteral("yy2z");
    EXPECT_FALSE(CallBandOrModeChanged(old, now));
    // Each round changes one member of a fresh copy, so a comparison that leaves out one of the
    // four is caught. Without the copy, the changed call would hide the other three.
    for (QString AdifValues::*field : {&AdifValues::call, &AdifValues::band, &AdifValues::mode, &AdifValues::submode}) {
        AdifValues edited = now;
        edited.*field = QStringLiteral("X");
        EXPECT_TRUE(CallBandOrModeChanged(old, edited));
    }
}

TEST_F(AdifEdits, ReplaceChangesOnlyTheRecordsBytes) {
    // Another program's record with a line break in a value and a lone LF, a lone CR line end.
    const QByteArray others = "<CALL:3>Q1Q<QSO_DATE:8>20240115<TIME_ON:4>1000<BAND:2>2M<NOTES:3>a\nb<EOR>\n";
    // The records end in CR LF, LF, CR and CR LF, and one value holds an LF. A rewrite that splits
    // the log by lines or makes its line ends uniform therefore shows in the byte comparison.
    const QByteArray before = Header + Line("A1A", "1200", Id1) + "\r\n" + others + Line("B2B", "1201") + "\r" +
                              Line("C3C", "1202", Id2) + "\r\n";
    WriteBytes(Log(), before);
#ifndef Q_OS_WIN
    ::chmod(QFile::encodeName(Log()).constData(), 0640);
#endif

    struct Case {
        const char* name;
        ContactIdentity wanted;
        QByteArray replaced;  // the old line
    };
    // In the first row the call and the start are wrong and the id is in upper case, so the record
    // can be found by its id alone. In the second, 120159 finds the start 1201.
    const Case cases[] = {
        {"by id though the call was edited", Identity("0123456789ABCDEF0123456789ABCDEF", "ZZ9", "20240115", "0000", "2M"),
         Line("A1A", "1200", Id1)},
        {"by call, date, start and band", Identity("", "b2b", "20240115", "120159", "2M"), Line("B2B", "1201")},
        {"the last record", Identity(qPrintable(Id2), "", "", "", ""), Line("C3C", "1202", Id2)},
        {"another program's record", Identity("", "Q1Q", "20240115", "1000", "2M"),
         "<CALL:3>Q1Q<QSO_DATE:8>20240115<TIME_ON:4>1000<BAND:2>2M<NOTES:3>a\nb<EOR>"},
    };
    for (const Case& c : cases) {
        // The expected bytes are worked out from the starting log, so the edit of the row before
        // must be undone first.
        WriteBytes(Log(), before);
        AdifValues edited;
        edited.call = QStringLiteral("N3W");
        edited.qsoDate = QStringLiteral("20240115");
        edited.timeOn = QStringLiteral("1300");
        const std::optional<QHash<QString, QString>> old = ReplaceAdifRecord(Log(), c.wanted, edited, StationState{});
        ASSERT_TRUE(old.has_value()) << c.name;
        // What comes back are the values of the record as it was: the call is that of the old
        // line, not N3W.
        EXPECT_EQ(old->value(QStringLiteral("CALL")),
                  ReadAdifRecords(QByteArray(c.replaced)).value(0).value(QStringLiteral("CALL")))
            << c.name;
        // The expected log has the new line in the place of the old one, whatever its length. The
        // old line is given without its line end, so the line end behind it has to survive the
        // edit.
        QByteArray expected = before;
        expected.replace(before.indexOf(c.replaced), c.replaced.size(), AdifRecordLine(edited, StationState{}).toLatin1());
        EXPECT_EQ(ReadBytes(Log()), expected) << c.name;
        // The file keeps its permissions (Windows files have no such bits); no temporary file is left.
#ifndef Q_OS_WIN
        EXPECT_EQ(QFile::permissions(Log()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ReadGroup)
            << c.name;
#endif
        EXPECT_EQ(Entries(), QStringList{Journal::AdifLogName}) << c.name;
    }
}

TEST_F(AdifEdits, TheLastOfTwoMatchingRecordsIsTheOne) {
    const QByteArray before = Header + Line("A1A", "1200") + "\r\n" + Line("A1A", "1200") + "\r\n";
    WriteBytes(Log(), before);
    AdifValues edited;
    edited.call = QStringLiteral("N3W");
    ASSERT_TRUE(ReplaceAdifRecord(Log(), Identity("", "A1A", "20240115", "1200", "2M"), edited, StationState{}));
    // The two lines are equal byte for byte, so their place alone tells them apart: the first
    // stays and the second becomes the edit.
    EXPECT_EQ(ReadBytes(Log()), Header + Line("A1A", "1200") + "\r\n" + AdifRecordLine(edited, StationState{}).toLatin1() + "\r\n");
}

TEST_F(AdifEdits, DeleteCutsTheRecordAndItsOwnLineEnd) {
    struct Case {
        const char* name;
        QByteArray before;
        ContactIdentity wanted;
        QByteArray after;
    };
    const QByteArray a = Line("A1A", "1200", Id1);
    const QByteArray b = Line("B2B", "1201");
    // A record alone on its line takes its line end with it, be it CR LF, LF or CR; a CR LF must
    // go as a pair, or a stray LF would stay behind. When another record shares the line, the
    // blank between them and the line end stay.
    const Case cases[] = {
        {"a line with CR LF", Header + a + "\r\n" + b + "\r\n", Identity(qPrintable(Id1), "", "", "", ""),
         Header + b + "\r\n"},
        {"a line with a lone LF", Header + a + "\n" + b + "\n", Identity("", "B2B", "20240115", "1201", "2M"),
         Header + a + "\n"},
        {"a line with a lone CR", Header + a + "\r" + b + "\r\n", Identity("", "A1A", "20240115", "1200", "2M"),
         Header + b + "\r\n"},
        {"the last line without a line end", Header + a + "\r\n" + b, Identity("", "B2B", "20240115", "1201", "2M"),
         Header + a + "\r\n"},
        {"two records on one line: only the record", Header + a + " " + b + "\r\n",
         Identity("", "B2B", "20240115", "1201", "2M"), Header + a + " \r\n"},
    };
    for (const Case& c : cases) {
        WriteBytes(Log(), c.before);
        const auto old = DeleteAdifRecord(Log(), c.wanted);
        ASSERT_TRUE(old.has_value()) << c.name;
        EXPECT_EQ(ReadBytes(Log()), c.after) << c.name;
        EXPECT_EQ(Entries(), QStringList{Journal::AdifLogName}) << c.name;
    }
    // The old values come back.
    WriteBytes(Log(), Header + a + "\r\n");
    const auto old = DeleteAdifRecord(Log(), Identity(qPrintable(Id1), "", "", "", ""));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(old->value(QStringLiteral("CALL")), QStringLiteral("A1A"));
    EXPECT_EQ(old->value(QStringLiteral("MODE")), QStringLiteral("CW"));
    EXPECT_EQ(old->value(QStringLiteral("APP_VAKTO_LOGGER_ID")), Id1);
    // Deleting the log's only record leaves the file in place with its header.
    EXPECT_EQ(ReadBytes(Log()), Header);
}

TEST_F(AdifEdits, NoSuchRecordLeavesTheLogAlone) {
    const QByteArray before = Header + Line("A1A", "1200", Id1) + "\r\n";
    WriteBytes(Log(), before);
    const ContactIdentity missing[] = {
        Identity(qPrintable(Id2), "A1A", "20240115", "1200", "2M"),  // the id decides
        Identity("", "A1A", "20240115", "1201", "2M"),
        Identity("", "A1A", "20240115", "1200", "70CM"),
    };
    // A record that is not found is reported by an empty result. The byte check comes after both
    // the replacement and the deletion, so it catches either of them writing.
    for (const ContactIdentity& wanted : missing) {
        EXPECT_FALSE(FindAdifRecord(Log(), wanted).has_value());
        EXPECT_FALSE(ReplaceAdifRecord(Log(), wanted, AdifValues{}, StationState{}).has_value());
        EXPECT_FALSE(DeleteAdifRecord(Log(), wanted).has_value());
        EXPECT_EQ(ReadBytes(Log()), before);
    }
    // Shows that the record could be found all along: the first wanted identity above, without its
    // id, matches it.
    EXPECT_EQ(FindAdifRecord(Log(), Identity("", "A1A", "20240115", "1200", "2M"))->value(QStringLiteral("TIME_ON")),
              QStringLiteral("1200"));
    // No log: nothing found, and no log made.
    DeleteFileIfExists(Log());
    EXPECT_FALSE(FindAdifRecord(Log(), missing[1]).has_value());
    EXPECT_FALSE(ReplaceAdifRecord(Log(), missing[1], AdifValues{}, StationState{}).has_value());
    EXPECT_FALSE(DeleteAdifRecord(Log(), missing[1]).has_value());
    EXPECT_TRUE(Entries().isEmpty());
}

// A rewrite that fails partway must throw, keep the old log byte for byte and leave no temporary
// file. The file-size limit brings the failure about: a write beyond it raises SIGXFSZ, which by
// default ends the process, and with that signal ignored the write fails with EFBIG instead.
TEST_F(AdifEdits, AFailedRewriteLeavesTheOldLog) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "limits the file size with RLIMIT_FSIZE, which Windows does not have";
#else
    QByteArray before = Header;
    // The minute is padded to two digits, so the starts run from 1200 to 1249 and record 7 is A7A
    // at 1207, the one deleted below.
    for (int i = 0; i < 50; ++i) before += Line(QStringLiteral("A%1A").arg(i), QStringLiteral("12%1").arg(i, 2, 10, QLatin1Char('0'))) + "\r\n";
    WriteBytes(Log(), before);
    // A file-size limit below the log's size: the new file cannot be written whole.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Half the size is low enough, as the log without one of its 50 records is still far larger.
    // The hard limit stays as it was, because a process without privileges cannot raise it again
    // once lowered.
    limited.rlim_cur = static_cast<rlim_t>(before.size() / 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ContactIdentity wanted = Identity("", "A7A", "20240115", "1207", "2M");
    QString message;
    // The exception is caught here so that the limit and the signal handler are put back before
    // the checks. Both hold for the whole process and would reach the tests that run later.
    try {
        DeleteAdifRecord(Log(), wanted);
    } catch (const VaktoError& e) {
        message = e.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    // Without an exception the message is still empty and this check fails, so a deletion that
    // went through is noticed too.
    EXPECT_TRUE(message.contains(Log())) << message.toStdString();
    EXPECT_TRUE(message.endsWith(SystemReason(EFBIG))) << message.toStdString();
    EXPECT_EQ(ReadBytes(Log()), before);
    EXPECT_EQ(Entries(), QStringList{Journal::AdifLogName});
#endif
}
