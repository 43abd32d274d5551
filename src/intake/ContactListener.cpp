#include "intake/ContactListener.h"

#include "intake/IntakeLog.h"

#include <QNetworkDatagram>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>

namespace vakto {
namespace {

// A burst of announcements must fit in the socket while a post (a flush to disk, perhaps an
// upload) holds the event loop, and while the list is full; the system may grant less.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
// Datagrams read from one socket in one turn of the event loop.
constexpr int MaxDatagramsPerTurn = 256;
// Datagrams read from one socket by one Drain(): far more than its buffer holds, so that only a
// flood still arriving meets it.
constexpr int MaxDatagramsPerDrain = 65536;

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

// A dual-stack socket reports IPv4 senders as IPv4-mapped IPv6 addresses.
QHostAddress Unmapped(const QHostAddress& address) {
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4) : address;
}

// The address to bind for the text of ContactsListen; a null address when it is none.
QHostAddress ListenAddress(const QString& text) {
    if (text.isEmpty()) return QHostAddress(QHostAddress::LocalHost);
    const QHostAddress address(text);
    if (address.isNull() || address.isMulticast() || address.isBroadcast()) return {};
    // "::" is meant as every address: Qt's AnyIPv6 would hear IPv6 only.
    if (address == QHostAddress(QHostAddress::AnyIPv6)) return QHostAddress(QHostAddress::Any);
    return address;
}

}  // namespace

ContactListener::ContactListener(QObject* parent) : QObject(parent), interfaces_(InterfacesThatAreUp) {}

ContactListener::~ContactListener() {
    delete socket_;
}

void ContactListener::SetGroupInterfaces(std::function<QList<QNetworkInterface>()> interfaces) {
    interfaces_ = interfaces ? std::move(interfaces) : std::function<QList<QNetworkInterface>()>(InterfacesThatAreUp);
}

void ContactListener::SetPendingLimit(qsizetype limit, qsizetype bytes) {
    limit_ = limit > 0 ? limit : MaxPending;
    bytesLimit_ = bytes > 0 ? bytes : MaxPendingBytes;
    ResumeWhenShrunk();
}

bool ContactListener::Listening() const { return socket_ != nullptr; }

quint16 ContactListener::UnicastPort() const {
    return socket_ ? socket_->localPort() : 0;
}

void ContactListener::Stop() {
    // What reached the sockets while listening was sent to this program: it is read, not lost.
    Drain();
    delete socket_;
    socket_ = nullptr;
    paused_ = false;
    problem_.clear();
    note_.clear();
}

bool ContactListener::Start(const QString& listenAddress, int port, const QString& group) {
    Stop();
    if (port < 1 || port > 65535) {
        problem_ = QStringLiteral("ContactsPort %1 is not a port").arg(port);
        return false;
    }
    const auto p = static_cast<quint16>(port);
    QStringList problems;

    const QString listenText = listenAddress.trimmed();
    QHostAddress listen = ListenAddress(listenText);
    if (listen.isNull()) {
        // Not a failure of its own: the port is bound on 127.0.0.1 in its place, and receives
        // there, which the bind below tells.
        note_ = QStringLiteral("ContactsListen \"%1\" is not an address of this computer to listen on: listening "
                               "on 127.0.0.1 instead")
                    .arg(listenText);
        listen = QHostAddress(QHostAddress::LocalHost);
    }
    const QString listenName = listen == QHostAddress(QHostAddress::Any) ? QStringLiteral("::") : listen.toString();

    const QString groupText = group.trimmed();
    const QHostAddress groupAddress(groupText);
    const bool useGroup = !groupText.isEmpty() && !groupAddress.isNull() && groupAddress.isMulticast();
    if (!groupText.isEmpty() && !useGroup)
        problems << QStringLiteral("ContactsGroup \"%1\" is not a multicast group").arg(groupText);

    // One socket, bound one of two ways. On a group: the way every listener on a group binds,
    // the port on every address, shared, so that the station's other tools bind it too; it takes
    // the unicast port's datagrams as well, so the listen address changes nothing there, and its
    // senders are always checked. Else on the listen address, exclusive on purpose: a shared bind
    // would succeed beside another program and then receive nothing, and the operator would learn
    // of it only from a missing post; only this computer reaches a loopback address, any other
    // hears the network and its senders are checked.
    QHostAddress bindAddress = listen;
    QAbstractSocket::BindMode mode = QUdpSocket::DontShareAddress;
    QString where = QStringLiteral("UDP port %1 on %2").arg(port).arg(listenName);
    QString held = where + QStringLiteral(" is held by another program");
    bool checked = !listen.isLoopback();
    if (useGroup) {
        bindAddress = groupAddress.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::Any : QHostAddress::AnyIPv4;
        mode = QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint;
        where = QStringLiteral("UDP port %1").arg(port);
        held = where + QStringLiteral(" is held by another program that does not share it");
        checked = true;
    }
    socket_ = new QUdpSocket(this);
    if (!socket_->bind(bindAddress, p, mode)) {
        problems << (socket_->error() == QAbstractSocket::AddressInUseError
                         ? held
                         : where + QStringLiteral(": ") + socket_->errorString());
        delete socket_;
        socket_ = nullptr;
    } else {
        checked_ = checked;
        if (useGroup) {
            int joined = 0;
            for (const QNetworkInterface& iface : interfaces_())
                if (socket_->joinMulticastGroup(groupAddress, iface)) ++joined;
            // Without a join the unicast port still receives; the group does not.
            if (joined == 0)
                problems << QStringLiteral("group %1 could not be joined on any interface").arg(groupText);
        }
        socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
        connect(socket_, &QUdpSocket::readyRead, this, [this] {
            networksLearnedThisTurn_ = false;
            ReadSocket(socket_, checked_, MaxDatagramsPerTurn, false);
        });
    }

    LearnNetworks();
    problem_ = problems.join(QStringLiteral("; "));
    return problem_.isEmpty();
}

void ContactListener::LearnNetworks() {
    arrivals_.clear();
    ownAddresses_.clear();
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        Arrival& arrival = arrivals_[iface.index()];
        arrival.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            ownAddresses_.append(entry.ip());
            if (entry.prefixLength() >= 0) arrival.networks.append({entry.ip(), entry.prefixLength()});
        }
    }
}

bool ContactListener::InArrivalNetwork(int interfaceIndex, const QHostAddress& sender) const {
    const auto arrival = arrivals_.constFind(interfaceIndex);
    if (arrival == arrivals_.constEnd()) return false;
    // Only this computer sends through its loopback interface, from a loopback address or from
    // one of its own (a program that sent to this computer's address on the station's network).
    if (arrival->loopback) {
        if (sender.isLoopback()) return true;
        for (const QHostAddress& own : ownAddresses_)
            if (sender.isEqual(own, QHostAddress::TolerantConversion)) return true;
        return false;
    }
    for (const auto& [network, prefix] : arrival->networks)
        if (sender.isInSubnet(network, prefix)) return true;
    return false;
}

bool ContactListener::FromArrivalNetwork(const QNetworkDatagram& datagram) {
    // The system says which interface the datagram came in on (Qt asks for IP_PKTINFO on every
    // UDP socket); without it, it cannot be placed and is not taken.
    const int index = datagram.interfaceIndex();
    if (index <= 0) return false;
    const QHostAddress sender = Unmapped(datagram.senderAddress());
    if (InArrivalNetwork(index, sender)) return true;
    // An interface or an address may have come since the networks were learned: learn them
    // again, once a turn, so that a flood of strangers costs one look a turn.
    if (networksLearnedThisTurn_) return false;
    networksLearnedThisTurn_ = true;
    LearnNetworks();
    return InArrivalNetwork(index, sender);
}

void ContactListener::Take(const QNetworkDatagram& datagram, bool checkArrival) {
    if (checkArrival && !FromArrivalNetwork(datagram)) {
        qCDebug(lcIntake) << "contact datagram dropped: sender" << datagram.senderAddress().toString()
                          << "is not on the network of interface"
                          << QNetworkInterface::interfaceNameFromIndex(datagram.interfaceIndex())
                          << "that it came in on";
        return;
    }
    DatagramReading reading = ReadContactDatagram(datagram.data());
    switch (reading.kind) {
    case DatagramKind::Malformed:
        qCDebug(lcIntake) << "contact datagram dropped:" << reading.reason << "-" << datagram.data().size()
                          << "bytes from" << datagram.senderAddress().toString();
        return;
    case DatagramKind::Ignored:
        return;
    case DatagramKind::Contact:
    case DatagramKind::ContactReplaced:
    case DatagramKind::ContactDeleted:
        pending_.push_back(ReceivedContact{std::move(reading), datagram.data()});
        pendingBytes_ += pending_.back().datagram.size();
        ScheduleAnnouncement();
        return;
    }
}

void ContactListener::ReadSocket(QUdpSocket* socket, bool checkArrival, int atMost, bool beyondLimit) {
    // A bounded number a call: a flood of datagrams cannot hold the event loop; the socket
    // reports the rest on the next turn.
    for (int read = 0; read < atMost && socket->hasPendingDatagrams(); ++read) {
        if (!beyondLimit && (PendingContacts() >= limit_ || pendingBytes_ >= bytesLimit_)) {
            // The datagrams stay in the socket (and the socket reports nothing more until it is
            // read again): read on once the list has shrunk.
            if (!paused_)
                qCDebug(lcIntake) << "contact datagrams left unread:" << PendingContacts()
                                  << "contacts wait to be posted," << pendingBytes_ << "bytes";
            paused_ = true;
            return;
        }
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid()) break;
        Take(datagram, checkArrival);
    }
}

void ContactListener::ReadTurn() {
    readScheduled_ = false;
    networksLearnedThisTurn_ = false;
    if (socket_) ReadSocket(socket_, checked_, MaxDatagramsPerTurn, false);
}

void ContactListener::ResumeWhenShrunk() {
    if (!paused_ || PendingContacts() * 2 >= limit_ || pendingBytes_ * 2 >= bytesLimit_) return;
    paused_ = false;
    qCDebug(lcIntake) << "contact datagrams read again:" << PendingContacts() << "contacts wait";
    // The sockets report nothing for datagrams they held before: read them on the next turn.
    if (readScheduled_) return;
    readScheduled_ = true;
    QTimer::singleShot(0, this, [this] { ReadTurn(); });
}

void ContactListener::Drain() {
    networksLearnedThisTurn_ = false;
    if (socket_) ReadSocket(socket_, checked_, MaxDatagramsPerDrain, true);
}

const ReceivedContact* ContactListener::Peek() const { return pending_.empty() ? nullptr : &pending_.front(); }

void ContactListener::Pop() {
    if (pending_.empty()) return;
    pendingBytes_ -= pending_.front().datagram.size();
    pending_.pop_front();
    ResumeWhenShrunk();
}

QList<QByteArray> ContactListener::TakeAllDatagrams() {
    QList<QByteArray> datagrams;
    datagrams.reserve(PendingContacts());
    for (const ReceivedContact& contact : pending_) datagrams.append(contact.datagram);
    pending_.clear();
    pendingBytes_ = 0;
    ResumeWhenShrunk();
    return datagrams;
}

void ContactListener::ScheduleAnnouncement() {
    if (announcementScheduled_) return;
    announcementScheduled_ = true;
    QMetaObject::invokeMethod(this, [this] { AnnounceWaiting(); }, Qt::QueuedConnection);
}

void ContactListener::AnnounceWaiting() {
    announcementScheduled_ = false;
    if (pending_.empty()) return;
    emit ContactsWaiting();
}

}  // namespace vakto
