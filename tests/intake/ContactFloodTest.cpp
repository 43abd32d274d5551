// A flood of announcements: every contact read is kept, the sockets are left unread while the
// list is full and read again once it has shrunk, and no turn of the event loop reads them all.
#include "intake/ContactListener.h"

#include "ContactSender.h"
#include "TraceLines.h"

#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace vakto;
using namespace contactsender;

namespace {

class ContactFloodTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        ASSERT_NE(port, 0);
        // The datagrams are sent before the listener reads any: they must all fit in its socket.
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        probe.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        const int granted = probe.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
        if (granted < 2 * 1024 * 1024)
            GTEST_SKIP() << "the system grants a UDP socket " << granted
                         << " bytes of buffer: a flood would be lost before the listener reads it";
        ASSERT_TRUE(listener.Start(port, QString())) << listener.Problem().toStdString();
    }

    static QString Call(int i) { return QStringLiteral("F%1F").arg(i); }
    void SendFlood(int n) {
        for (int i = 0; i < n; ++i) {
            QsoLogged q;
            q.call = Call(i);
            ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(q), port)) << i;
        }
    }

    quint16 port = 0;
    ContactListener listener;
    Sender sender;
};

}  // namespace

TEST_F(ContactFloodTest, AFullListLeavesTheSocketUnreadUntilItHasShrunkAndLosesNothing) {
    TraceLines trace("vakto.intake");
    const int limit = 40;
    const int n = 150;
    listener.SetPendingLimit(limit);
    SendFlood(n);

    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.ReadingPaused(); }, 5000)) << listener.PendingContacts();
    EXPECT_EQ(listener.PendingContacts(), limit);
    // Turns go by and the socket, which holds the rest, is not read.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(listener.PendingContacts(), limit);
    EXPECT_TRUE(listener.ReadingPaused());
    EXPECT_EQ(trace.Containing(QStringLiteral("left unread")).size(), 1) << trace.Lines().join(u'\n').toStdString();

    // Half of the list taken: not yet shrunk enough.
    QStringList taken;
    const auto take = [&] {
        taken << listener.Peek()->reading.contact->call;
        listener.Pop();
    };
    while (listener.PendingContacts() > limit / 2) take();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(listener.ReadingPaused());
    EXPECT_EQ(listener.PendingContacts(), limit / 2);
    // Below half: the socket is read again, from what it held, though it reports nothing new.
    take();
    EXPECT_FALSE(listener.ReadingPaused());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.PendingContacts() == limit; }, 5000))
        << listener.PendingContacts();

    // The posting side takes them all, one a turn; the list never grows past the limit.
    qsizetype most = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            most = std::max(most, listener.PendingContacts());
            if (listener.Peek()) take();
            return taken.size() == n;
        },
        10000))
        << taken.size();
    EXPECT_LE(most, limit);
    QStringList sent;
    for (int i = 0; i < n; ++i) sent << Call(i);
    EXPECT_EQ(taken, sent);
    // Every time the list was full the trace said so once.
    EXPECT_GE(trace.Containing(QStringLiteral("left unread")).size(), 2);
    EXPECT_EQ(trace.Containing(QStringLiteral("left unread")).size(), trace.Containing(QStringLiteral("read again")).size());
}

TEST_F(ContactFloodTest, LargeDatagramsFillTheListByTheirBytes) {
    // Comments of 4,000 bytes: ten contacts are 40,000 bytes, the most that may wait here.
    const QString comment(4000, u'c');
    const auto datagram = [&](int i) {
        QsoLogged q;
        q.call = Call(i);
        q.comments = comment;
        return QsoLoggedDatagram(q);
    };
    const qsizetype size = datagram(0).size();
    listener.SetPendingLimit(0, 10 * size);
    const int n = 30;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(sender.SendTo(datagram(i), port)) << i;

    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.ReadingPaused(); }, 5000)) << listener.PendingContacts();
    EXPECT_EQ(listener.PendingContacts(), 10);
    // Taken one by one, all come, in their order, and never more than ten wait.
    QStringList taken;
    qsizetype most = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            most = std::max(most, listener.PendingContacts());
            if (listener.Peek()) {
                taken << listener.Peek()->reading.contact->call;
                listener.Pop();
            }
            return taken.size() == n;
        },
        10000))
        << taken.size();
    EXPECT_LE(most, 10);
    for (int i = 0; i < n; ++i) EXPECT_EQ(taken[i], Call(i));
}

TEST_F(ContactFloodTest, AtCloseEverythingInTheSocketIsReadPastTheLimit) {
    const int limit = 10;
    const int n = 100;
    listener.SetPendingLimit(limit);
    SendFlood(n);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.ReadingPaused(); }, 5000));
    listener.Drain();
    EXPECT_EQ(listener.PendingContacts(), n);
    const QList<QByteArray> datagrams = listener.TakeAllDatagrams();
    ASSERT_EQ(datagrams.size(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(ReadContactDatagram(datagrams[i]).contact->call, Call(i));
}

TEST_F(ContactFloodTest, ATurnOfTheEventLoopReadsABoundedNumber) {
#ifdef Q_OS_WIN
    GTEST_SKIP() << "Windows' event dispatcher runs the next reading turn within the same processEvents()";
#endif
    // More than a turn reads, all in the socket before the event loop runs.
    const int n = 600;
    SendFlood(n);
    QCoreApplication::processEvents();
    const qsizetype firstTurn = listener.PendingContacts();
    EXPECT_GT(firstTurn, 0);
    EXPECT_LT(firstTurn, n / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.PendingContacts() == n; }, 5000)) << listener.PendingContacts();
}
