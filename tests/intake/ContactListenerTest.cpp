#include "intake/ContactListener.h"

#include "ContactSender.h"
#include "SystemErrors.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <iostream>

using namespace vakto;
using namespace contactsender;

namespace {

class ContactListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = FreeUdpPort();
        ASSERT_NE(port, 0);
        // Joins stay on this computer: the loopback interface only.
        listener.SetGroupInterfaces([] { return QList<QNetworkInterface>{Sender::LoopbackInterface()}; });
    }

    // Waits until n contacts wait, at most five seconds.
    bool WaitForPending(qsizetype n) {
        return QTest::qWaitFor([&] { return listener.PendingContacts() >= n; }, 5000);
    }
    // Takes every waiting contact as the posting side does: the calls, oldest first.
    QStringList TakeCalls() {
        QStringList calls;
        while (const ReceivedContact* c = listener.Peek()) {
            calls << c->reading.contact->call;
            listener.Pop();
        }
        return calls;
    }
    // True while the loopback port is held exclusively by someone.
    bool PortHeld() const {
        QUdpSocket probe;
        return !probe.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress);
    }

    quint16 port = 0;
    ContactListener listener;
    Sender sender;
};

}  // namespace

TEST_F(ContactListenerTest, TakesContactsOnTheLoopbackPortAndDropsTheRest) {
    ASSERT_TRUE(listener.Start(port, QString())) << listener.Problem().toStdString();
    EXPECT_EQ(listener.UnicastPort(), port);
    EXPECT_TRUE(listener.Problem().isEmpty());

    const QByteArray schema3 = QsoLoggedDatagram(QsoLogged{}, 3);
    const QByteArray adif = LoggedAdifDatagram(WsjtxAdif(QStringLiteral("ZZ3ZZ")));
    const QByteArray last = ContactInfoDatagram(QStringLiteral("LA5T"));
    ASSERT_TRUE(sender.SendTo(HeartbeatDatagram(), port));
    ASSERT_TRUE(sender.SendTo(schema3, port));
    ASSERT_TRUE(sender.SendTo(QByteArray("garbage"), port));
    ASSERT_TRUE(sender.SendTo(QsoLoggedDatagram(QsoLogged{}).left(40), port));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    ASSERT_TRUE(sender.SendTo(adif, port));
    ASSERT_TRUE(sender.SendTo(QByteArray(), port));
    // The last one sent: once it waits, everything before it was read.
    ASSERT_TRUE(sender.SendTo(last, port));

    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.PendingContacts() == 4 && listener.Peek(); }, 5000))
        << listener.PendingContacts();
    const ReceivedContact* first = listener.Peek();
    EXPECT_EQ(first->reading.kind, DatagramKind::Contact);
    EXPECT_EQ(first->datagram, schema3);
    EXPECT_EQ(first->reading.contact->call, QStringLiteral("XX9ABC"));
    EXPECT_EQ(TakeCalls(), (QStringList{"XX9ABC", "YY2ZZ", "ZZ3ZZ", "LA5T"}));
    EXPECT_EQ(listener.PendingContacts(), 0);
    EXPECT_EQ(listener.Peek(), nullptr);
}

TEST_F(ContactListenerTest, EditsAndDeletesWaitInOrderWithTheContacts) {
    ASSERT_TRUE(listener.Start(port, QString()));
    const QList<QByteArray> sent = {
        ContactInfoDatagram(QStringLiteral("AA1A")),
        ContactReplaceDatagram(QStringLiteral("BB2B"), QStringLiteral("BB2")),
        HeartbeatDatagram(),
        ContactDeleteDatagram(QStringLiteral("CC3C")),
        QsoLoggedDatagram(QsoLogged{}),
    };
    for (const QByteArray& d : sent) ASSERT_TRUE(sender.SendTo(d, port));
    ASSERT_TRUE(WaitForPending(4)) << listener.PendingContacts();

    struct Expected {
        DatagramKind kind;
        const char* call;
        const char* oldCall;
        qsizetype sentIndex;
    };
    const Expected expected[] = {
        {DatagramKind::Contact, "AA1A", "", 0},
        {DatagramKind::ContactReplaced, "BB2B", "BB2", 1},
        {DatagramKind::ContactDeleted, "CC3C", "", 3},
        {DatagramKind::Contact, "XX9ABC", "", 4},
    };
    for (const Expected& e : expected) {
        const ReceivedContact* c = listener.Peek();
        ASSERT_NE(c, nullptr) << e.call;
        EXPECT_EQ(c->reading.kind, e.kind) << e.call;
        ASSERT_TRUE(c->reading.contact.has_value()) << e.call;
        EXPECT_EQ(c->reading.contact->call, QString::fromLatin1(e.call));
        EXPECT_EQ(c->reading.oldCall, QString::fromLatin1(e.oldCall)) << e.call;
        EXPECT_EQ(c->datagram, sent[e.sentIndex]) << e.call;
        listener.Pop();
    }
    EXPECT_EQ(listener.Peek(), nullptr);
}

TEST_F(ContactListenerTest, ThePostingSideTakesContactsWhenItCan) {
    QSignalSpy waiting(&listener, &ContactListener::ContactsWaiting);
    ASSERT_TRUE(listener.Start(port, QString()));
    EXPECT_EQ(listener.Peek(), nullptr);
    listener.Pop();  // nothing waits: nothing happens
    EXPECT_EQ(listener.PendingContacts(), 0);

    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("H1H")), port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting.count() >= 1; }, 5000));
    EXPECT_EQ(listener.PendingContacts(), 1);
    const ReceivedContact* head = listener.Peek();
    ASSERT_NE(head, nullptr);

    // The head could not be posted (a full disk): it stays, and what comes next waits behind it,
    // announced all the same. The head is where it was however many are read meanwhile.
    const int later = 300;
    for (int i = 0; i < later; ++i)
        ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("L%1L").arg(i)), port));
    const int announced = waiting.count();
    ASSERT_TRUE(WaitForPending(1 + later)) << listener.PendingContacts();
    EXPECT_TRUE(QTest::qWaitFor([&] { return waiting.count() > announced; }, 5000));
    EXPECT_EQ(listener.Peek(), head);
    EXPECT_EQ(head->reading.contact->call, QStringLiteral("H1H"));

    listener.Pop();
    EXPECT_EQ(listener.PendingContacts(), later);
    EXPECT_EQ(listener.Peek()->reading.contact->call, QStringLiteral("L0L"));
}

TEST_F(ContactListenerTest, ContactsWaitingComesOnceATurn) {
    QSignalSpy waiting(&listener, &ContactListener::ContactsWaiting);
    ASSERT_TRUE(listener.Start(port, QString()));
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("W%1W").arg(i)), port));
    // Read at once, all of them: one announcement on the next turn, none before.
    listener.Drain();
    EXPECT_EQ(listener.PendingContacts(), 50);
    EXPECT_EQ(waiting.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting.count(), 1);
    // Nothing new read: nothing announced, however long the contacts wait.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(waiting.count(), 1);
    // Taken before the turn came: nothing to announce.
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("X1X")), port));
    listener.Drain();
    listener.TakeAllDatagrams();
    QCoreApplication::processEvents();
    EXPECT_EQ(waiting.count(), 1);
}

TEST_F(ContactListenerTest, AtCloseWhatWaitsIsDrainedAndTakenAsDatagrams) {
    ASSERT_TRUE(listener.Start(port, QString()));
    const QList<QByteArray> contacts = {ContactInfoDatagram(QStringLiteral("D1D")),
                                        ContactDeleteDatagram(QStringLiteral("D2D")),
                                        LoggedAdifDatagram(WsjtxAdif(QStringLiteral("D3D")))};
    ASSERT_TRUE(sender.SendTo(contacts[0], port));
    ASSERT_TRUE(WaitForPending(1));
    // Sent while the program closes: still in the socket.
    ASSERT_TRUE(sender.SendTo(contacts[1], port));
    ASSERT_TRUE(sender.SendTo(HeartbeatDatagram(), port));
    ASSERT_TRUE(sender.SendTo(contacts[2], port));
    listener.Drain();
    EXPECT_EQ(listener.PendingContacts(), 3);
    EXPECT_EQ(listener.TakeAllDatagrams(), contacts);
    EXPECT_EQ(listener.PendingContacts(), 0);
    EXPECT_EQ(listener.Peek(), nullptr);
    EXPECT_TRUE(listener.TakeAllDatagrams().isEmpty());
}

TEST_F(ContactListenerTest, APortHeldByAnotherProgramIsReportedNotShared) {
    for (QUdpSocket::BindMode mode : {QUdpSocket::BindMode(QUdpSocket::DefaultForPlatform),
                                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint}) {
        for (const QString& listen : {QString(), QStringLiteral("0.0.0.0")}) {
            SCOPED_TRACE(listen.toStdString());
            QUdpSocket other;
            ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, mode));
            EXPECT_FALSE(listener.Start(listen, port, QString()));
            EXPECT_TRUE(listener.Problem().contains(QStringLiteral("held by another program"))) << listener.Problem().toStdString();
            EXPECT_TRUE(listener.Problem().contains(QString::number(port)));
            EXPECT_FALSE(listener.Listening());
            other.close();
            // Once the other program let go, a new start receives.
            EXPECT_TRUE(listener.Start(listen, port, QString())) << listener.Problem().toStdString();
            EXPECT_TRUE(PortHeld());
            listener.Stop();
        }
    }
}

TEST_F(ContactListenerTest, ABadPortGroupOrListenAddressIsReported) {
    struct Case {
        const char* listen;
        int port;  // 0: the fixture's port
        const char* group;
        const char* problem;  // empty: none, the listener receives as it should
        const char* note;     // what is used in place of an unusable listen address
        bool stillReceives;   // the loopback port receives all the same
    };
    const Case cases[] = {
        {"", -1, "", "ContactsPort -1 is not a port", "", false},
        {"", 70000, "", "ContactsPort 70000 is not a port", "", false},
        {"", 0, "192.0.2.1", "ContactsGroup \"192.0.2.1\" is not a multicast group", "", true},
        {"", 0, "group", "ContactsGroup \"group\" is not a multicast group", "", true},
        // An unusable listen address is no failure: the port is bound on 127.0.0.1 and receives.
        {"station", 0, "", "", "ContactsListen \"station\" is not an address of this computer to listen on: listening on 127.0.0.1 instead", true},
        {"127.0.0.1:2237", 0, "", "", "ContactsListen \"127.0.0.1:2237\" is not an address", true},
        {"239.255.0.1", 0, "", "", "ContactsListen \"239.255.0.1\" is not an address", true},
        {"255.255.255.255", 0, "", "", "ContactsListen \"255.255.255.255\" is not an address", true},
        // An address of another computer cannot be bound.
        {"192.0.2.1", 0, "", "on 192.0.2.1: ", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen + std::string(" ") + c.group);
        if (UnderWine() && std::string(c.listen) == "192.0.2.1") {
            std::cout << "not checked under Wine (it binds an address of another computer): " << c.listen << "\n";
            continue;
        }
        const int p = c.port == 0 ? port : c.port;
        const QString problem = QString::fromLatin1(c.problem);
        EXPECT_EQ(listener.Start(QString::fromLatin1(c.listen), p, QString::fromLatin1(c.group)), problem.isEmpty());
        if (problem.isEmpty())
            EXPECT_EQ(listener.Problem(), QString());
        else
            EXPECT_TRUE(listener.Problem().contains(problem)) << listener.Problem().toStdString();
        const QString note = QString::fromLatin1(c.note);
        if (note.isEmpty())
            EXPECT_EQ(listener.Note(), QString());
        else
            EXPECT_TRUE(listener.Note().contains(note)) << listener.Note().toStdString();
        EXPECT_EQ(listener.Listening(), c.stillReceives);
        if (c.stillReceives) {
            ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
            EXPECT_TRUE(WaitForPending(1));
            EXPECT_EQ(TakeCalls(), QStringList{"YY2ZZ"});
        }
        listener.Stop();
    }
}

TEST_F(ContactListenerTest, ListensOnTheAddressItIsGiven) {
    struct Case {
        const char* listen;
        bool everyAddress;  // the port is bound on every address, not on 127.0.0.1 alone
        bool ipv6;          // ::1 reaches it too
    };
    const Case cases[] = {
        {"", false, false},
        {"127.0.0.1", false, false},
        {" 0.0.0.0 ", true, false},
        {"::", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listen);
        ASSERT_TRUE(listener.Start(QString::fromLatin1(c.listen), port, QString())) << listener.Problem().toStdString();
        EXPECT_EQ(listener.UnicastPort(), port);
        // Held on every address, 127.0.0.2 is taken too.
        if (!UnderWine()) {  // Wine lets 127.0.0.2 be bound beside a socket bound on every address
            QUdpSocket probe;
            EXPECT_EQ(!probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), port, QUdpSocket::DontShareAddress),
                      c.everyAddress);
            probe.close();
        }
        // Sent from this computer, it arrives on the loopback interface: taken however it was bound.
        ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("V4V")), port));
        ASSERT_TRUE(WaitForPending(1));
        EXPECT_EQ(TakeCalls(), QStringList{"V4V"});
        if (c.ipv6) {
            QUdpSocket six;
            if (six.bind(QHostAddress::LocalHostIPv6, 0)) {
                ASSERT_EQ(six.writeDatagram(ContactInfoDatagram(QStringLiteral("V6V")), QHostAddress::LocalHostIPv6, port),
                          ContactInfoDatagram(QStringLiteral("V6V")).size());
                ASSERT_TRUE(WaitForPending(1));
                EXPECT_EQ(TakeCalls(), QStringList{"V6V"});
            }
        }
        listener.Stop();
    }
}

TEST_F(ContactListenerTest, AGroupIsSharedWithTheStationsOtherListeners) {
    const QHostAddress group(QStringLiteral("239.255.0.1"));
    // A mapping tool already listens on the group's port, sharing it.
    QUdpSocket tool;
    ASSERT_TRUE(tool.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    if (!listener.Start(port, group.toString()))
        GTEST_SKIP() << "this computer cannot join a group on its loopback interface: "
                     << listener.Problem().toStdString();
    EXPECT_EQ(listener.UnicastPort(), port);
    // A second listener on the same group and port shares it too.
    ContactListener second;
    second.SetGroupInterfaces([] { return QList<QNetworkInterface>{Sender::LoopbackInterface()}; });
    EXPECT_TRUE(second.Start(port, group.toString())) << second.Problem().toStdString();

    Sender toGroup;
    ASSERT_TRUE(toGroup.SendTo(QsoLoggedDatagram(QsoLogged{}), port, group));
    ASSERT_TRUE(WaitForPending(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.PendingContacts() >= 1; }, 5000));
    EXPECT_EQ(TakeCalls(), QStringList{"XX9ABC"});
    EXPECT_EQ(second.Peek()->reading.contact->call, QStringLiteral("XX9ABC"));

    // The loopback port still receives, now through the shared socket: with one listener left,
    // a datagram sent to 127.0.0.1 reaches it.
    second.Stop();
    tool.close();
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(), port));
    ASSERT_TRUE(WaitForPending(1));
    EXPECT_EQ(TakeCalls(), QStringList{"YY2ZZ"});
}

TEST_F(ContactListenerTest, AGroupPortHeldWithoutSharingIsReported) {
    if (UnderWine()) GTEST_SKIP() << "Wine lets a shared socket join a port held without sharing";
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress));
    EXPECT_FALSE(listener.Start(port, QStringLiteral("239.255.0.1")));
    EXPECT_TRUE(listener.Problem().contains(QStringLiteral("held by another program that does not share it")))
        << listener.Problem().toStdString();
    EXPECT_FALSE(listener.Listening());
}

TEST_F(ContactListenerTest, StoppedItKeepsWhatWasReadAndHearsNothingMore) {
    ASSERT_TRUE(listener.Start(port, QString()));
    QStringList sent;
    for (int i = 0; i < 5; ++i) {
        sent << QStringLiteral("A%1A").arg(i);
        ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(sent.last()), port));
        if (i == 1) {
            ASSERT_TRUE(WaitForPending(2));
        }
    }
    // Stopped while two were read and three are still in the socket: all of them are kept.
    EXPECT_EQ(listener.PendingContacts(), 2);
    listener.Stop();
    EXPECT_FALSE(listener.Listening());
    EXPECT_EQ(listener.PendingContacts(), 5);
    EXPECT_FALSE(PortHeld());

    // Sent now, it reaches whoever holds the port, not the listener.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, port, QUdpSocket::DontShareAddress));
    ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(QStringLiteral("B1B")), port));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.hasPendingDatagrams(); }, 5000));
    EXPECT_EQ(listener.PendingContacts(), 5);
    EXPECT_EQ(TakeCalls(), sent);
}


TEST_F(ContactListenerTest, TheLoggersPortAndWinTestsPortBesideContactsPort) {
    const quint16 logger = FreeUdpPort();
    quint16 winTest = FreeUdpPort();
    while (winTest == logger) winTest = FreeUdpPort();
    ASSERT_TRUE(logger != port && winTest != port);
    struct Case {
        int loggerPort;  // -2: the fixture's ContactsPort
        int winTestPort;  // -2: the fixture's ContactsPort
        QStringList where;  // of each port, in their order
        const char* problem;  // empty: all receive
    };
    const QString main = QStringLiteral("UDP port %1 on 127.0.0.1").arg(port);
    const QString loggers = QStringLiteral("UDP port %1 on 127.0.0.1").arg(logger);
    const QString winTests = QStringLiteral("UDP port %1 on every IPv4 address").arg(winTest);
    const Case cases[] = {
        {logger, winTest, {main, loggers, winTests}, ""},
        {0, 0, {main}, ""},
        {-2, winTest, {main, winTests}, ""},  // the loggers' port is ContactsPort: one port
        {70000, winTest, {main, QStringLiteral("UDP port 70000"), winTests}, "LoggerPort 70000 is not a port"},
        {logger, -1, {main, loggers, QStringLiteral("UDP port -1")}, "WinTestPort -1 is not a port"},
        {logger, -2, {main, loggers, QStringLiteral("UDP port %1 on every IPv4 address").arg(port)},
         "is also ContactsPort: Win-Test is not heard there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where.join(u',').toStdString());
        const int loggerPort = c.loggerPort == -2 ? port : c.loggerPort;
        const int winTestPort = c.winTestPort == -2 ? port : c.winTestPort;
        EXPECT_EQ(listener.Start(ContactPorts{QString(), port, QString(), loggerPort, winTestPort}),
                  QByteArray(c.problem).isEmpty());
        EXPECT_TRUE(listener.Problem().contains(QLatin1String(c.problem))) << listener.Problem().toStdString();
        const QList<ContactPortState> ports = listener.Ports();
        QStringList where;
        for (const ContactPortState& p : ports) {
            where << p.where;
            EXPECT_EQ(p.receiving, p.problem.isEmpty()) << p.where.toStdString();
        }
        EXPECT_EQ(where, c.where);
        EXPECT_EQ(ports[0].programs, c.loggerPort == -2 ? QStringLiteral("WSJT-X, JTDX, MSHV, N1MM Logger+, DXLog.net")
                                                        : QStringLiteral("WSJT-X, JTDX, MSHV"));
        // Every port that receives takes every program's form, in the order each port got them.
        QStringList expected;
        for (const ContactPortState& p : ports) {
            if (!p.receiving) continue;
            const QString call = QStringLiteral("P%1P").arg(p.port);
            ASSERT_TRUE(sender.SendTo(ContactInfoDatagram(call), quint16(p.port)));
            ASSERT_TRUE(sender.SendTo("no program's", quint16(p.port)));
            expected << call;
        }
        ASSERT_TRUE(WaitForPending(expected.size()));
        QStringList calls = TakeCalls();
        calls.sort();
        expected.sort();
        EXPECT_EQ(calls, expected);
        listener.Stop();
    }
    // What each port dropped is counted for it, across restarts.
    ASSERT_TRUE(listener.Start(ContactPorts{QString(), port, QString(), logger, winTest}));
    const QList<ContactPortState> ports = listener.Ports();
    ASSERT_EQ(ports.size(), 3);
    EXPECT_EQ(ports[0].unreadable, 6);
    EXPECT_EQ(ports[1].unreadable, 3);
    EXPECT_EQ(ports[2].unreadable, 3);
    for (const ContactPortState& p : ports) EXPECT_EQ(p.foreign, 0);

    // The loggers' port held by another program: it says so, and the others receive.
    listener.Stop();
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, logger, QUdpSocket::DontShareAddress));
    EXPECT_FALSE(listener.Start(ContactPorts{QString(), port, QString(), logger, winTest}));
    EXPECT_EQ(listener.Problem(), loggers + QStringLiteral(" is held by another program"));
    EXPECT_TRUE(listener.Listening());
    EXPECT_FALSE(listener.Ports()[1].receiving);
    ASSERT_TRUE(sender.SendTo(WinTestAddQso(WinTestQso{}), winTest));
    ASSERT_TRUE(WaitForPending(1));
    EXPECT_EQ(TakeCalls(), QStringList{"DM2RN"});
}
