// What the link does when something runs while it reports a journal failure (a box's own event
// loop may run then): a record posted meanwhile starts its store, and the step that reported
// the failure never starts a second one over it.
#include "FakeTransport.h"
#include "TempDir.h"

#include "common/TextFile.h"
#include "link/PageServerLink.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace vakto;
using Outcome = Transport::Outcome;

namespace {

class LinkReentryTest : public InTempDir {};

TEST_F(LinkReentryTest, ARecordPostedWhileAFailureIsReportedStartsTheOnlyStore) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "makes a FIFO (mkfifo), which Windows does not have";
#else
    StationState state;
    state.ServerPassword = "pw";
    state.UploadBase = "xx9abc";
    FakeTransport transport;
    PageServerLink link(state, journal, transport);
    WriteBytes(journal.OutgoingQueue(), "1;1;0;first\r\n");

    QStringList failures;
    QObject::connect(&link, &PageServerLink::JournalFailure, [&](const QString& message) {
        failures << message;
        // Meanwhile the operator sends a line: the link is idle and logged in, so it goes up.
        QFile queue(journal.OutgoingQueue());
        ASSERT_TRUE(queue.open(QIODevice::Append));
        queue.write("1;1;1;sent while the box was open\r\n");
        queue.close();
        ++state.MsgCount;
        link.RecordPosted(/*provisional=*/!link.PostsLive());
    });

    link.Connect();
    transport.Finish(Outcome::Done);  // the log-in; its store of "first" begins
    ASSERT_EQ(transport.Count("store"), 1);
    // A record posted during the store waits for it.
    {
        QFile queue(journal.OutgoingQueue());
        ASSERT_TRUE(queue.open(QIODevice::Append));
        queue.write("1;1;0;posted during the store\r\n");
    }
    ++state.MsgCount;
    link.RecordPosted(/*provisional=*/true);
    // The history's flags cannot be set now (a FIFO in its place): settling that record fails.
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal.HistoryFile()).constData(), 0600), 0);

    transport.Finish(Outcome::Done);  // the store is confirmed; settling the record fails
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(transport.refusedWhileBusy.isEmpty())
        << "an operation was asked for over a running one: " << transport.refusedWhileBusy.join(", ").toStdString();
    ASSERT_EQ(transport.Count("store"), 2);
    EXPECT_EQ(transport.stored[1], QByteArray("1;1;1;posted during the store\r\n1;1;1;sent while the box was open\r\n"));
    transport.Finish(Outcome::Done);
    EXPECT_FALSE(FileExists(journal.OutgoingQueue())) << "what went up, and only that, left the queue";
    EXPECT_TRUE(transport.refusedWhileBusy.isEmpty());
    EXPECT_FALSE(link.Busy());
#endif
}

}  // namespace
