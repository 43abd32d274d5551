#include "server/ContactListener.h"

#include "server/ServerLog.h"

#include <QNetworkDatagram>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace vakto {
namespace {

// A burst of announcements must fit in the socket while a post (a flush to disk, perhaps an
// upload) holds the event loop; the system may grant less.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
// While a contact's post is still running (its error box is open), the next one waits.
constexpr int BusyRetryMs = 100;
constexpr int MaxDatagramsPerTurn = 256;

QList<QNetworkInterface> InterfacesThatAreUp() {
    QList<QNetworkInterface> up;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) &&
            (flags.testFlag(QNetworkInterface::CanMulticast) || flags.testFlag(QNetworkInterface::IsLoopBack)))
            up.append(iface);
    }
    return up;
}

}  // namespace

ContactListener::ContactListener(QObject* parent) : QObject(parent), interfaces_(InterfacesThatAreUp) {}

ContactListener::~ContactListener() { Stop(); }

void ContactListener::SetGroupInterfaces(std::function<QList<QNetworkInterface>()> interfaces) {
    interfaces_ = interfaces ? std::move(interfaces) : std::function<QList<QNetworkInterface>()>(InterfacesThatAreUp);
}

bool ContactListener::Listening() const { return unicast_ != nullptr || group_ != nullptr; }

quint16 ContactListener::UnicastPort() const {
    if (unicast_) return unicast_->localPort();
    return group_ ? group_->localPort() : 0;
}

void ContactListener::Stop() {
    delete unicast_;
    unicast_ = nullptr;
    delete group_;
    group_ = nullptr;
    // Contacts read but not posted yet are not posted once the operator turned listening off.
    pending_.clear();
    problem_.clear();
}

bool ContactListener::Start(int port, const QString& group) {
    Stop();
    if (port < 1 || port > 65535) {
        problem_ = QStringLiteral("ContactsPort %1 is not a port").arg(port);
        return false;
    }
    const auto p = static_cast<quint16>(port);
    QStringList problems;

    const QString groupText = group.trimmed();
    const QHostAddress groupAddress(groupText);
    const bool useGroup = !groupText.isEmpty() && !groupAddress.isNull() && groupAddress.isMulticast();
    if (!groupText.isEmpty() && !useGroup)
        problems << QStringLiteral("ContactsGroup \"%1\" is not a multicast group").arg(groupText);

    if (useGroup) {
        // The way every listener on a group binds: the port on every address, shared, so that
        // the station's other tools bind it too. It takes the loopback port's datagrams as well.
        group_ = new QUdpSocket(this);
        const auto share = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        const QHostAddress any = groupAddress.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::Any
                                                                                          : QHostAddress::AnyIPv4;
        if (!group_->bind(any, p, share)) {
            problems << (group_->error() == QAbstractSocket::AddressInUseError
                             ? QStringLiteral("UDP port %1 is held by another program that does not share it").arg(port)
                             : QStringLiteral("UDP port %1: %2").arg(port).arg(group_->errorString()));
            delete group_;
            group_ = nullptr;
        } else {
            int joined = 0;
            for (const QNetworkInterface& iface : interfaces_())
                if (group_->joinMulticastGroup(groupAddress, iface)) ++joined;
            // Without a join the loopback port still receives; the group does not.
            if (joined == 0)
                problems << QStringLiteral("group %1 could not be joined on any interface").arg(groupText);
            group_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
            QUdpSocket* socket = group_;
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { ReadDatagrams(socket, true); });
        }
    } else {
        unicast_ = new QUdpSocket(this);
        // Exclusive on purpose: a shared bind would succeed beside another program and then
        // receive nothing, and the operator would learn of it only from a missing post.
        if (!unicast_->bind(QHostAddress::LocalHost, p, QUdpSocket::DontShareAddress)) {
            problems << (unicast_->error() == QAbstractSocket::AddressInUseError
                             ? QStringLiteral("UDP port %1 on 127.0.0.1 is held by another program").arg(port)
                             : QStringLiteral("UDP port %1 on 127.0.0.1: %2").arg(port).arg(unicast_->errorString()));
            delete unicast_;
            unicast_ = nullptr;
        } else {
            unicast_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
            QUdpSocket* socket = unicast_;
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { ReadDatagrams(socket, false); });
        }
    }

    // The shared socket hears every address, and multicast may come from far: only this
    // computer and the networks it is on are the station's.
    localNetworks_.clear();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (entry.prefixLength() >= 0) localNetworks_.append({entry.ip(), entry.prefixLength()});

    problem_ = problems.join(QStringLiteral("; "));
    return problem_.isEmpty();
}

bool ContactListener::FromStationNetwork(const QHostAddress& from) const {
    // A dual-stack socket reports IPv4 senders as IPv4-mapped IPv6 addresses.
    bool v4 = false;
    const quint32 ipv4 = from.toIPv4Address(&v4);
    const QHostAddress sender = v4 ? QHostAddress(ipv4) : from;
    if (sender.isLoopback()) return true;
    for (const auto& [network, prefix] : localNetworks_)
        if (sender.isInSubnet(network, prefix)) return true;
    return false;
}

void ContactListener::ReadDatagrams(QUdpSocket* socket, bool fromGroup) {
    // A bounded number a turn: a flood of datagrams cannot hold the event loop; the socket
    // reports the rest on the next turn.
    for (int read = 0; read < MaxDatagramsPerTurn && socket->hasPendingDatagrams(); ++read) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) break;
        if (fromGroup && !FromStationNetwork(datagram.senderAddress())) {
            qCDebug(lcServer) << "contact datagram dropped: sender" << datagram.senderAddress().toString()
                              << "is not on a network of this computer";
            continue;
        }
        const DatagramReading reading = ReadContactDatagram(datagram.data());
        if (reading.kind == DatagramKind::Malformed) {
            qCDebug(lcServer) << "contact datagram dropped:" << reading.reason << "-" << datagram.data().size()
                              << "bytes from" << datagram.senderAddress().toString();
        } else if (reading.kind == DatagramKind::Contact) {
            if (pending_.size() >= MaxPending) {
                qCDebug(lcServer) << "contact datagram dropped:" << MaxPending << "contacts already wait";
                continue;
            }
            pending_.append(*reading.contact);
        }
    }
    if (!pending_.isEmpty()) ScheduleDelivery(0);
}

void ContactListener::ScheduleDelivery(int delayMs) {
    if (deliveryScheduled_) return;
    deliveryScheduled_ = true;
    QTimer::singleShot(delayMs, this, [this] { DeliverNext(); });
}

void ContactListener::DeliverNext() {
    deliveryScheduled_ = false;
    if (pending_.isEmpty()) return;
    // A contact posted during a network wait would add its record to a queue file that the
    // running store is sending: the confirmed store removes that file, and the record with it.
    if (delivering_ || (holding_ && holding_())) {
        ScheduleDelivery(BusyRetryMs);
        return;
    }
    const LoggedContact contact = pending_.takeFirst();
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{delivering_};
    delivering_ = true;
    // Each contact on its own turn of the event loop: the sockets are read in between.
    if (!pending_.isEmpty()) ScheduleDelivery(0);
    emit ContactArrived(contact);
}

}  // namespace vakto
