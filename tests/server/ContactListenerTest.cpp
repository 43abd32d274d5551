/*
 * Sends real UDP datagrams over the loopback interface to a listener and checks which contacts it
 * hands on, in what order, and what it reports when a port or group cannot be used. The fixture
 * collects the call of each contact from the ContactArrived signal. Sockets and timers need a
 * running event loop, so the tests wait by processing events rather than by sleeping. Checks that
 * nothing more arrives wait a fixed time first.
 */
#include "server/ContactListener.h"

#include "ContactSender.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace vakto;
using namespace contactsender;

namespace {

class ContactListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        // Start refuses port 0, so without a free port no test could go on.
        ASSERT_NE(port, 0);
        // Joins stay on this computer: the loopback interface only.
        listener.SetGroupInterfaces([] { return QList<QNetworkInterface>{Sender::LoopbackInterface()}; });
        // Connected before any test calls Start, so the list holds every contact from the first
        // one on.
        QObject::connect(&listener, &ContactListener::ContactArrived,
                         [this](const LoggedContact& c) { calls << c.call; });
    }

    // Waits until n contacts arrived, at most two seconds.
    bool WaitFor(qsizetype n) {
        // QTest::qWait keeps the event loop running between looks at the list. The clock bounds
        // the wait, so a lost datagram fails the test instead of hanging it.
        QElapsedTimer clock;
        clock.start();
        while (calls.size() < n && clock.elapsed() < 2000) QTest::qWait(5);
        // More than n contacts also pass, so tests that care about extra ones compare the whole
        // list afterwards.
        return calls.size() >= n;
    }

    quint16 port = 0;
    ContactListener listener;
    QStringList calls;
    Sender sender;
};

}  // namespace

TEST_F(ContactListenerTest, TakesContactsOnTheLoopbackPortAndDropsTheRest) {
    // With an empty group, Start opens the loopback port alone.
    ASSERT_TRUE(listener.Start(port, QString())) << listener.Problem().toStdString();
    EXPECT_EQ(listener.UnicastPort(), port);
    EXPECT_TRUE(listener.Problem().isEmpty());

    ASSERT_TRUE(sender.SendTo(HeartbeatDatagram(), port));
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}, 3), port));
    ASSERT_TRUE(sender.SendTo(QByteArray("garbage"), port));
    // Cut to its first 40 bytes, the datagram starts like a real one but ends too early, and must
    // not yield a half-filled contact.
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}).left(40), port));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    ASSERT_TRUE(sender.SendTo(LoggedAdifDatagram(WsjtxAdif(QStringLiteral("ZZ3ZZ"))), port));

    ASSERT_TRUE(WaitFor(3));
    // Leaves time for a contact too many to turn up before the list is compared.
    QTest::qWait(50);
    EXPECT_EQ(calls, (QStringList{"XX9ABC", "YY2ZZ", "ZZ3ZZ"}));
}

TEST_F(ContactListenerTest, APortHeldByAnotherProgramIsReportedNotShared) {
    // The listener must refuse the port even when the other socket was opened for sharing: a
    // shared unicast port could leave its datagrams with the other program.
    for (QUdpSocket::BindMode mode : {QUdpSocket::BindMode(QUdpSocket::DefaultForPlatform),
                                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint}) {
        QUdpSocket other;
        ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, mode));
        EXPECT_FALSE(listener.Start(port, QString()));
        EXPECT_TRUE(listener.Problem().contains(QStringLiteral("held by another program"))) << listener.Problem().toStdString();
        EXPECT_TRUE(listener.Problem().contains(QString::number(port)));
        EXPECT_FALSE(listener.Listening());
        other.close();
        // Once the other program let go, a new start receives.
        EXPECT_TRUE(listener.Start(port, QString())) << listener.Problem().toStdString();
        // Frees the port, which the next round binds from the other socket again.
        listener.Stop();
    }
}

TEST_F(ContactListenerTest, ABadPortOrGroupIsReported) {
    // Binding to port 0 would make the system choose a port, which no sender would know.
    EXPECT_FALSE(listener.Start(0, QString()));
    EXPECT_TRUE(listener.Problem().contains(QStringLiteral("not a port")));
    // Above the highest port, 65535. Cut to 16 bits it would quietly become 4464.
    EXPECT_FALSE(listener.Start(70000, QString()));

    // A group that is not a multicast address: the loopback port still receives.
    EXPECT_FALSE(listener.Start(port, QStringLiteral("192.0.2.1")));
    EXPECT_TRUE(listener.Problem().contains(QStringLiteral("not a multicast group"))) << listener.Problem().toStdString();
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    EXPECT_TRUE(WaitFor(1));
}

TEST_F(ContactListenerTest, AGroupIsSharedWithTheStationsOtherListeners) {
    const QHostAddress group(QStringLiteral("239.255.0.1"));
    // A mapping tool already listens on the group's port, sharing it.
    QUdpSocket tool;
    // Bound before the listener starts, so the listener is the one that has to join a port already
    // in use.
    ASSERT_TRUE(tool.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    // Some computers cannot join a group on loopback. That says nothing about the listener, so the
    // test is skipped rather than failed.
    if (!listener.Start(port, group.toString()))
        GTEST_SKIP() << "this computer cannot join a group on its loopback interface: "
                     << listener.Problem().toStdString();
    EXPECT_EQ(listener.UnicastPort(), port);
    // A second listener on the same group and port shares it too.
    ContactListener second;
    second.SetGroupInterfaces([] { return QList<QNetworkInterface>{Sender::LoopbackInterface()}; });
    QStringList secondCalls;
    QObject::connect(&second, &ContactListener::ContactArrived,
                     [&](const LoggedContact& c) { secondCalls << c.call; });
    EXPECT_TRUE(second.Start(port, group.toString())) << second.Problem().toStdString();

    Sender toGroup;
    // One multicast datagram is delivered to each socket that joined the group, so both listeners
    // must report the same contact.
    ASSERT_TRUE(toGroup.SendTo(QsoLoggedDatagram(QsoLogged{}), port, group));
    ASSERT_TRUE(WaitFor(1));
    // WaitFor watches only the fixture's own list, so the second listener needs a wait of its own.
    QElapsedTimer clock;
    clock.start();
    while (secondCalls.isEmpty() && clock.elapsed() < 2000) QTest::qWait(5);
    EXPECT_EQ(calls, QStringList{"XX9ABC"});
    EXPECT_EQ(secondCalls, QStringList{"XX9ABC"});

    // The loopback port still receives, now through the shared socket: with one listener left,
    // a datagram sent to 127.0.0.1 reaches it.
    second.Stop();
    tool.close();
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    // The count includes the contact that came through the group, so 2 means one new arrival.
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(calls, (QStringList{"XX9ABC", "YY2ZZ"}));
}

TEST_F(ContactListenerTest, AGroupPortHeldWithoutSharingIsReported) {
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress));
    EXPECT_FALSE(listener.Start(port, QStringLiteral("239.255.0.1")));
    EXPECT_TRUE(listener.Problem().contains(QStringLiteral("held by another program that does not share it")))
        << listener.Problem().toStdString();
    EXPECT_FALSE(listener.Listening());
}

TEST_F(ContactListenerTest, StoppedPostsNothingAndForgetsWhatWaited) {
    ASSERT_TRUE(listener.Start(port, QString()));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("A%1A").arg(i)), port));
    // Read the datagrams, then stop before the queued contacts are handed on.
    QElapsedTimer clock;
    clock.start();
    // Ends as soon as all five contacts are queued. Events are processed in short passes here,
    // since a longer wait could hand the contacts on before Stop is called.
    while (listener.PendingContacts() < 5 && clock.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!calls.isEmpty()) break;
    }
    listener.Stop();
    // Usually a contact or more may already have been handed on by now, so the later check
    // compares with this number and not with zero.
    const qsizetype seen = calls.size();
    EXPECT_EQ(listener.PendingContacts(), 0);
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("B1B")), port));
    // The event loop runs during this wait, so a socket left open would have the chance to deliver
    // B1B.
    QTest::qWait(100);
    EXPECT_EQ(calls.size(), seen);
    EXPECT_FALSE(calls.contains(QStringLiteral("B1B")));
}

TEST_F(ContactListenerTest, ABurstArrivesWholeInOrderOneContactAtATime) {
    ASSERT_TRUE(listener.Start(port, QString()));
    // Counts the handlers that are running at the same moment. A depth of 2 would mean that a
    // contact came in while an earlier one was still being handled.
    int depth = 0, deepest = 0;
    QObject::connect(&listener, &ContactListener::ContactArrived, [&](const LoggedContact& c) {
        ++depth;
        deepest = std::max(deepest, depth);
        // The first post holds a message box open: its own event loop runs meanwhile.
        if (c.call == QStringLiteral("C0C")) {
            QEventLoop loop;
            // For 200 ms the inner loop processes events, so datagrams and timers go on while C0C
            // is unfinished. The listener must keep the other contacts queued until the handler
            // returns.
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    const int n = 500;
    QStringList sent;
    for (int i = 0; i < n; ++i) {
        sent << QStringLiteral("C%1C").arg(i);
        ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(sent.last()), port));
    }
    ASSERT_TRUE(WaitFor(n)) << calls.size();
    // Comparing whole lists catches loss, duplicates and a changed order at once.
    EXPECT_EQ(calls, sent);
    EXPECT_EQ(deepest, 1) << "a contact was handed on while the previous one was still being posted";
}

TEST_F(ContactListenerTest, ContactsWaitWhileHeldAndFollowAfterwards) {
    bool held = true;
    // The function refers to the local variable, so the test can change the answer later without
    // calling the listener.
    listener.SetHoldWhile([&held] { return held; });
    ASSERT_TRUE(listener.Start(port, QString()));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("H1H")), port));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("H2H")), port));
    // The event loop runs all this time, so both datagrams are read and queued, and only the
    // handing on is held back.
    QTest::qWait(300);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(listener.PendingContacts(), 2);

    // Nothing tells the listener of the change: it has to ask the function again by itself, or the
    // two contacts would wait for ever.
    held = false;
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(calls, (QStringList{"H1H", "H2H"}));
}
