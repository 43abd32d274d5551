// A contact from the station's network is taken only when its sender lies in the network of the
// interface it came in on. This computer and another one of the station are two network
// namespaces of the test's own, joined by two links:
//
//   this computer                          the other computer
//   lan  10.77.1.1/24  <---- veth ---->   10.77.1.2/24 and 192.0.2.2/24 (a stranger)   lan'
//   rig  10.77.3.1/24  <---- veth ---->   10.77.3.2/24                                  rig'
//
// so that the other computer can send from an address of the other link, which a check against
// every network of this computer would take.
#include "intake/ContactListener.h"

#include "ContactSender.h"
#include "LinkedNamespaces.h"
#include "TraceLines.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include <unistd.h>

using namespace vakto;
using namespace contactsender;

namespace {

// One datagram of a case: sent from an address of the other computer (through an interface of it
// for multicast) to an address of this one.
struct Send {
    const char* from;
    const char* through;  // the other computer's interface for multicast; nullptr: unicast
    const char* to;
    bool taken;
    const char* why;
};

class ContactArrivalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to make network namespaces and links";
        QString why;
        if (!net.Create(&why)) GTEST_SKIP() << "no network namespaces here: " << why.toStdString();
        ASSERT_TRUE(net.Link(QStringLiteral("lan"), {QStringLiteral("10.77.1.1/24")}, QStringLiteral("lan2"),
                             {QStringLiteral("10.77.1.2/24"), QStringLiteral("192.0.2.2/24")}, &why))
            << why.toStdString();
        ASSERT_TRUE(net.Link(QStringLiteral("rig"), {QStringLiteral("10.77.3.1/24")}, QStringLiteral("rig2"),
                             {QStringLiteral("10.77.3.2/24")}, &why))
            << why.toStdString();
        port = FreeUdpPort();
        ASSERT_NE(port, 0);
    }

    // The socket of the other computer for a sender and an interface, opened once.
    int SocketThere(const char* from, const char* through) {
        const QString key = QString::fromLatin1(from) + u'/' + QString::fromLatin1(through ? through : "");
        if (!sockets.contains(key)) {
            QString why;
            sockets[key] = net.OpenThere(QString::fromLatin1(from), &why, QString::fromLatin1(through));
            EXPECT_GE(sockets[key], 0) << why.toStdString();
        }
        return sockets[key];
    }
    static QString Call(int i) { return QStringLiteral("N%1N").arg(i); }
    bool SendCase(const Send& s, int i) {
        return LinkedNamespaces::SendFrom(SocketThere(s.from, s.through), ContactInfoDatagram(Call(i)),
                                          QString::fromLatin1(s.to), port);
    }

    // Sends every case to a plain socket first: the system lets each through to a program, so
    // that whatever the listener then leaves out, it left out itself.
    void EachReachesAProgram(const std::vector<Send>& sends, QUdpSocket& probe) {
        for (size_t i = 0; i < sends.size(); ++i) ASSERT_TRUE(SendCase(sends[i], int(i))) << sends[i].why;
        int received = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (probe.hasPendingDatagrams() && probe.receiveDatagram().isValid()) ++received;
                return received == int(sends.size());
            },
            5000))
            << received << " of " << sends.size() << " reached a plain socket";
    }

    // Sends every case, then one that is taken through each link; once those wait, the cases
    // before them were read. Checks that exactly the cases to be taken wait, and that each other
    // one left a trace.
    void OnlyTheStationsAreTaken(const std::vector<Send>& sends, const QList<const char*>& tails) {
        TraceLines trace("vakto.intake");
        QSet<QString> expected;
        int dropped = 0;
        for (size_t i = 0; i < sends.size(); ++i) {
            ASSERT_TRUE(SendCase(sends[i], int(i))) << sends[i].why;
            if (sends[i].taken) expected << Call(int(i));
            else ++dropped;
        }
        for (int t = 0; t < tails.size(); ++t) {
            const Send tail{tails[t], nullptr, t == 0 ? "10.77.1.1" : "10.77.3.1", true, "the last one"};
            ASSERT_TRUE(SendCase(tail, 100 + t));
            expected << Call(100 + t);
        }
        QSet<QString> taken;
        const bool all = QTest::qWaitFor(
            [&] {
                while (const ReceivedContact* c = listener.Peek()) {
                    taken << c->reading.contact->call;
                    listener.Pop();
                }
                for (int t = 0; t < tails.size(); ++t)
                    if (!taken.contains(Call(100 + t))) return false;
                return true;
            },
            5000);
        EXPECT_TRUE(all) << "the last ones did not arrive";
        for (size_t i = 0; i < sends.size(); ++i)
            EXPECT_EQ(taken.contains(Call(int(i))), sends[i].taken) << sends[i].why;
        const auto sorted = [](const QSet<QString>& calls) {
            QStringList list(calls.begin(), calls.end());
            list.sort();
            return list.join(u' ').toStdString();
        };
        EXPECT_EQ(sorted(taken), sorted(expected));
        EXPECT_EQ(trace.Containing(QStringLiteral("is not on the network of interface")).size(), dropped)
            << trace.Lines().join(u'\n').toStdString();
    }

    LinkedNamespaces net;
    QHash<QString, int> sockets;
    quint16 port = 0;
    ContactListener listener;
};

// From the other computer to this one's address on the station's network.
const std::vector<Send> ToLan = {
    {"10.77.1.2", nullptr, "10.77.1.1", true, "a station computer on the link it came in on"},
    {"10.77.3.2", nullptr, "10.77.1.1", false, "a sender of the other link's network, on this link"},
    {"192.0.2.2", nullptr, "10.77.1.1", false, "a sender of no network of this computer"},
};
// To this computer's address on the other link.
const std::vector<Send> ToRig = {
    {"10.77.3.2", nullptr, "10.77.3.1", true, "a station computer on the other link"},
    {"10.77.1.2", nullptr, "10.77.3.1", false, "a sender of the first link's network, on the other link"},
};

std::vector<Send> Joined(std::vector<Send> a, const std::vector<Send>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(ContactArrivalTest, BoundToEveryAddressOnlyTheArrivalLinksNetworkIsTaken) {
    for (const char* listen : {"0.0.0.0", "::"}) {
        SCOPED_TRACE(listen);
        const std::vector<Send> sends = Joined(ToLan, ToRig);
        {
            QUdpSocket probe;
            // "::" stands for every address of both kinds, as the listener binds it.
            const QHostAddress every = listen == std::string_view("::") ? QHostAddress(QHostAddress::Any)
                                                                         : QHostAddress(QString::fromLatin1(listen));
            ASSERT_TRUE(probe.bind(every, port, QUdpSocket::DontShareAddress));
            EachReachesAProgram(sends, probe);
        }
        ASSERT_TRUE(listener.Start(QString::fromLatin1(listen), port, QString())) << listener.Problem().toStdString();
        OnlyTheStationsAreTaken(sends, {"10.77.1.2", "10.77.3.2"});

        // This computer's own programs: through the loopback interface, from a loopback address or
        // from one of its own.
        for (const char* own : {"127.0.0.1", "10.77.1.1", "10.77.3.1"}) {
            QUdpSocket logger;
            ASSERT_TRUE(logger.bind(QHostAddress(QString::fromLatin1(own)), 0));
            const QByteArray d = ContactInfoDatagram(QStringLiteral("OWN1"));
            ASSERT_EQ(logger.writeDatagram(d, QHostAddress(QString::fromLatin1(own)), port), d.size());
            ASSERT_TRUE(QTest::qWaitFor([&] { return listener.PendingContacts() == 1; }, 5000)) << own;
            EXPECT_EQ(listener.Peek()->reading.contact->call, QStringLiteral("OWN1"));
            listener.Pop();
        }
        listener.Stop();
    }
}

TEST_F(ContactArrivalTest, BoundToTheStationAddressOnlyItsNetworkIsTaken) {
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(QStringLiteral("10.77.1.1")), port, QUdpSocket::DontShareAddress));
        EachReachesAProgram(ToLan, probe);
    }
    ASSERT_TRUE(listener.Start(QStringLiteral("10.77.1.1"), port, QString())) << listener.Problem().toStdString();
    // Bound to that address, the other link's address of this computer is not heard.
    QUdpSocket other;
    EXPECT_TRUE(other.bind(QHostAddress(QStringLiteral("10.77.3.1")), port, QUdpSocket::DontShareAddress));
    OnlyTheStationsAreTaken(ToLan, {"10.77.1.2"});
}

TEST_F(ContactArrivalTest, AGroupTakesOnlyTheArrivalLinksNetwork) {
    const QHostAddress group(QStringLiteral("239.255.77.1"));
    const auto links = [] {
        return QList<QNetworkInterface>{QNetworkInterface::interfaceFromName(QStringLiteral("lan")),
                                        QNetworkInterface::interfaceFromName(QStringLiteral("rig"))};
    };
    const std::vector<Send> sends = {
        {"10.77.1.2", "lan2", "239.255.77.1", true, "a station computer on the link it came in on"},
        {"10.77.3.2", "lan2", "239.255.77.1", false, "a sender of the other link's network, on this link"},
        {"192.0.2.2", "lan2", "239.255.77.1", false, "a sender of no network of this computer"},
        {"10.77.3.2", "rig2", "239.255.77.1", true, "a station computer on the other link"},
        {"10.77.1.2", "rig2", "239.255.77.1", false, "a sender of the first link's network, on the other link"},
        // The group's socket hears the port on every address.
        {"10.77.1.2", nullptr, "10.77.1.1", true, "to the port, from a station computer"},
        {"10.77.3.2", nullptr, "10.77.1.1", false, "to the port, from the other link's network"},
    };
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        for (const QNetworkInterface& link : links()) ASSERT_TRUE(probe.joinMulticastGroup(group, link));
        EachReachesAProgram(sends, probe);
    }
    listener.SetGroupInterfaces(links);
    ASSERT_TRUE(listener.Start(QString(), port, group.toString())) << listener.Problem().toStdString();
    OnlyTheStationsAreTaken(sends, {"10.77.1.2", "10.77.3.2"});
}

TEST_F(ContactArrivalTest, WinTestsPortTakesTheBroadcastsOfTheStationsNetworksAndSharesThePort) {
    quint16 winTestPort = 0;
    while (winTestPort == 0 || winTestPort == port) winTestPort = FreeUdpPort();
    // Win-Test on this computer holds the port shared; it goes on hearing the broadcasts.
    auto winTest = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(winTest->bind(QHostAddress::AnyIPv4, winTestPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(listener.Start(ContactPorts{QString(), port, QString(), 0, winTestPort}))
        << listener.Problem().toStdString();

    struct Frame {
        const char* from;
        const char* to;
        bool taken;
        const char* why;
    };
    const std::vector<Frame> broadcasts = {
        {"10.77.1.2", "10.77.1.255", true, "a station's broadcast on the link it came in on"},
        {"10.77.3.2", "10.77.3.255", true, "a station's broadcast on the other link"},
        {"192.0.2.2", "10.77.1.255", false, "a broadcast from a sender of no network of this computer"},
        {"10.77.3.2", "10.77.1.255", false, "a broadcast from the other link's network, on this link"},
    };
    // A unicast frame reaches one of the sockets that share a port: sent once Win-Test's is gone.
    const std::vector<Frame> unicasts = {
        {"10.77.1.2", "10.77.1.1", true, "a station's frame to this computer's address"},
        {"192.0.2.2", "10.77.1.1", false, "a frame from a sender of no network of this computer"},
    };
    int sent = 0, dropped = 0;
    QSet<QString> expected, taken;
    const auto sendAndTake = [&](const std::vector<Frame>& frames) {
        for (const Frame& f : frames) {
            WinTestQso q;
            q.call = "W" + QByteArray::number(sent) + "W";
            q.uniqueId = sent++;
            ASSERT_TRUE(LinkedNamespaces::SendFrom(SocketThere(f.from, nullptr), WinTestAddQso(q),
                                                   QString::fromLatin1(f.to), winTestPort))
                << f.why;
            if (f.taken) expected << QString::fromLatin1(q.call);
            else ++dropped;
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                while (const ReceivedContact* c = listener.Peek()) {
                    taken << c->reading.contact->call;
                    listener.Pop();
                }
                const QList<ContactPortState> ports = listener.Ports();
                return taken.size() == expected.size() && ports.size() == 2 && ports[1].foreign == dropped;
            },
            5000));
        EXPECT_EQ(taken, expected);
    };
    sendAndTake(broadcasts);
    int heard = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            while (winTest->hasPendingDatagrams() && winTest->receiveDatagram().isValid()) ++heard;
            return heard == int(broadcasts.size());
        },
        5000))
        << heard;
    winTest.reset();
    sendAndTake(unicasts);

    const QList<ContactPortState> ports = listener.Ports();
    ASSERT_EQ(ports.size(), 2);
    EXPECT_EQ(ports[1].key, QStringLiteral("WinTestPort"));
    EXPECT_EQ(ports[1].where, QStringLiteral("UDP port %1 on every IPv4 address").arg(winTestPort));
    EXPECT_EQ(ports[1].foreign, dropped);
    EXPECT_EQ(ports[1].unreadable, 0);
    EXPECT_TRUE(ports[1].receiving);
}
