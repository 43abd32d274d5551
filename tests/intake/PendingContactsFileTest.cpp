#include "intake/PendingContactsFile.h"

#include "ContactSender.h"
#include "TraceLines.h"
#include "TempDir.h"
#include "common/VaktoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace vakto;
using namespace contactsender;

namespace {

class PendingContactsFileTest : public InTempDir {
protected:
    QString file() const { return path(PendingContactsFileName); }
};

}  // namespace

TEST_F(PendingContactsFileTest, DatagramsGoAndComeBackAsTheyWere) {
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) everyByte.append(char(b));
    const QList<QByteArray> datagrams = {
        QsoLoggedDatagram(QsoLogged{}),
        everyByte,
        QByteArray("\r\n\r\n"),
        ContactInfoDatagram(QStringLiteral("ÜÖ1X")),
        QByteArray(MaxPendingDatagramBytes, '\xff'),
        QByteArray(1, '\0'),
    };
    SavePendingContacts(file(), datagrams);
    EXPECT_EQ(LoadPendingContacts(file()), datagrams);
    // One datagram a line, nothing else in the folder (the rewrite left nothing beside it).
    EXPECT_EQ(ReadBytes(file()).count("\r\n"), datagrams.size());
    EXPECT_EQ(Entries(), QStringList{PendingContactsFileName});

    // Rewritten whole.
    SavePendingContacts(file(), {datagrams[0]});
    EXPECT_EQ(LoadPendingContacts(file()), QList<QByteArray>{datagrams[0]});
}

TEST_F(PendingContactsFileTest, NoDatagramsNoFile) {
    EXPECT_TRUE(LoadPendingContacts(file()).isEmpty());
    SavePendingContacts(file(), {});
    EXPECT_FALSE(QFile::exists(file()));
    SavePendingContacts(file(), {QByteArray("x")});
    EXPECT_TRUE(QFile::exists(file()));
    SavePendingContacts(file(), {});
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(PendingContactsFileTest, ADamagedFileGivesItsGoodLinesOnly) {
    const QByteArray one = ContactInfoDatagram(QStringLiteral("ONE1"));
    const QByteArray two = QsoLoggedDatagram(QsoLogged{});
    const QByteArray longest = QByteArray(MaxPendingDatagramBytes, 'a').toBase64();
    struct Case {
        const char* what;
        QByteArray content;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), {}},
        {"blank lines", "\r\n\n\r\n", {}},
        {"a line cut short", one.toBase64() + "\r\n" + two.toBase64().left(37) + "\r\n", {one}},
        {"a line that is not base64", "this is not base64!\r\n" + two.toBase64() + "\r\n", {two}},
        {"base64 of nothing", "====\r\n" + one.toBase64() + "\r\n", {one}},
        {"non-ASCII bytes", "\xc3\xa4\xfc" + one.toBase64() + "\r\n" + two.toBase64(), {two}},
        {"a bare LF and no final break", one.toBase64() + "\n" + two.toBase64(), {one, two}},
        {"a NUL in a line", one.toBase64() + QByteArray(1, '\0') + "\r\n" + two.toBase64() + "\r\n", {two}},
        {"the longest datagram", longest + "\r\n", {QByteArray(MaxPendingDatagramBytes, 'a')}},
        {"a line longer than any datagram", "QUFB" + longest + "\r\n" + one.toBase64() + "\r\n", {one}},
        {"a line of megabytes", QByteArray(8 * 1024 * 1024, 'A') + "\r\n" + two.toBase64() + "\r\n", {two}},
        {"binary noise", QByteArray("\x00\x01\xff\xfe\r\r\n\x80", 8), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(file(), c.content);
        TraceLines trace("vakto.intake");
        EXPECT_EQ(LoadPendingContacts(file()), c.expected);
    }

    // A skipped line is named in the trace.
    WriteBytes(file(), "not base64!\r\n");
    TraceLines trace("vakto.intake");
    EXPECT_TRUE(LoadPendingContacts(file()).isEmpty());
    EXPECT_EQ(trace.Containing(QStringLiteral("line 1")).size(), 1) << trace.Lines().join(u'\n').toStdString();
}

TEST_F(PendingContactsFileTest, AFileBeyondWhatARunLeavesIsReadUpToItsBound) {
    // The smallest datagrams: the count bound comes first.
    QByteArray content;
    const QByteArray line = QByteArray("z").toBase64() + "\r\n";
    content.reserve(line.size() * (MaxPendingFileDatagrams + 3));
    for (qsizetype i = 0; i < MaxPendingFileDatagrams + 3; ++i) content += line;
    WriteBytes(file(), content);
    TraceLines trace("vakto.intake");
    EXPECT_EQ(LoadPendingContacts(file()).size(), MaxPendingFileDatagrams);
    EXPECT_EQ(trace.Containing(QStringLiteral("more than a run ever leaves")).size(), 1);
}

TEST_F(PendingContactsFileTest, AFolderInItsPlaceIsNoFileAndStays) {
    ASSERT_TRUE(QDir().mkpath(file()));
    EXPECT_TRUE(LoadPendingContacts(file()).isEmpty());
    EXPECT_THROW(SavePendingContacts(file(), {QByteArray("x")}), VaktoError);
    EXPECT_THROW(SavePendingContacts(file(), {}), VaktoError);
    EXPECT_TRUE(QFileInfo(file()).isDir());
}

TEST_F(PendingContactsFileTest, ANamedPipeInItsPlaceIsAnErrorNotAWait) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    ASSERT_EQ(mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
    EXPECT_THROW(LoadPendingContacts(file()), VaktoError);
#endif
}
