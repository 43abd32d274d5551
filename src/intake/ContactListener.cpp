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

ContactListener::~ContactListener() = default;

void ContactListener::SetGroupInterfaces(std::function<QList<QNetworkInterface>()> interfaces) {
    interfaces_ = interfaces ? std::move(interfaces) : std::function<QList<QNetworkInterface>()>(InterfacesThatAreUp);
}

void ContactListener::SetPendingLimit(qsizetype limit, qsizetype bytes) {
    limit_ = limit > 0 ? limit : MaxPending;
    bytesLimit_ = bytes > 0 ? bytes : MaxPendingBytes;
    ResumeWhenShrunk();
}

bool ContactListener::Listening() const {
    for (const auto& port : ports_)
        if (port->socket) return true;
    return false;
}

quint16 ContactListener::UnicastPort() const {
    for (const auto& port : ports_)
        if (port->state.key == QLatin1String("ContactsPort") && port->socket) return port->socket->localPort();
    return 0;
}

QList<ContactPortState> ContactListener::Ports() const {
    QList<ContactPortState> states;
    for (const auto& port : ports_) {
        ContactPortState state = port->state;
        const Drops drops = drops_.value(state.key);
        state.foreign = drops.foreign;
        state.unreadable = drops.unreadable;
        states << state;
    }
    return states;
}

void ContactListener::Stop() {
    // What reached the sockets while listening was sent to this program: it is read, not lost.
    Drain();
    for (const auto& port : ports_) delete port->socket;
    ports_.clear();
    paused_ = false;
    problem_.clear();
    note_.clear();
}

ContactListener::Port& ContactListener::AddPort(const QString& key, int number, const QString& where,
                                                const QString& programs) {
    auto port = std::make_unique<Port>();
    port->state.key = key;
    port->state.port = number;
    port->state.where = where;
    port->state.programs = programs;
    ports_.push_back(std::move(port));
    return *ports_.back();
}

void ContactListener::Bind(Port& port, const QHostAddress& address, quint16 number, QAbstractSocket::BindMode mode,
                           const QString& held, bool checked) {
    auto* socket = new QUdpSocket(this);
    if (!socket->bind(address, number, mode)) {
        port.state.problem = socket->error() == QAbstractSocket::AddressInUseError
                                 ? held
                                 : QStringLiteral("%1: %2").arg(port.state.where, socket->errorString());
        delete socket;
        return;
    }
    port.socket = socket;
    port.checked = checked;
    port.state.receiving = true;
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    Port* p = &port;
    connect(socket, &QUdpSocket::readyRead, this, [this, p] {
        networksLearnedThisTurn_ = false;
        ReadSocket(*p, MaxDatagramsPerTurn, false);
    });
}

bool ContactListener::Start(const ContactPorts& ports) {
    Stop();
    QStringList problems;
    const auto notAPort = [](int number) { return number < 1 || number > 65535; };

    const QString listenText = ports.listen.trimmed();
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
    const bool listenChecked = !listen.isLoopback();

    // ContactsPort. One socket, bound one of two ways. On a group: the way every listener on a
    // group binds, the port on every address, shared, so that the station's other tools bind it
    // too; it takes the unicast port's datagrams as well, so the listen address changes nothing
    // there, and its senders are always checked. Else on the listen address, exclusive on
    // purpose: a shared bind would succeed beside another program and then receive nothing, and
    // the operator would learn of it only from a missing post; only this computer reaches a
    // loopback address, any other hears the network and its senders are checked.
    const bool loggersThere = ports.loggerPort == ports.port;
    const QString mainPrograms = loggersThere ? QStringLiteral("WSJT-X, JTDX, MSHV, N1MM Logger+, DXLog.net")
                                              : QStringLiteral("WSJT-X, JTDX, MSHV");
    const QString groupText = ports.group.trimmed();
    const QHostAddress groupAddress(groupText);
    const bool useGroup = !groupText.isEmpty() && !groupAddress.isNull() && groupAddress.isMulticast();
    if (notAPort(ports.port)) {
        Port& main = AddPort(QStringLiteral("ContactsPort"), ports.port, QStringLiteral("UDP port %1").arg(ports.port),
                             mainPrograms);
        main.state.problem = QStringLiteral("ContactsPort %1 is not a port").arg(ports.port);
    } else if (useGroup) {
        Port& main = AddPort(QStringLiteral("ContactsPort"), ports.port,
                             QStringLiteral("UDP port %1 and group %2").arg(ports.port).arg(groupText), mainPrograms);
        Bind(main, groupAddress.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::Any : QHostAddress::AnyIPv4,
             static_cast<quint16>(ports.port), QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint,
             QStringLiteral("UDP port %1 is held by another program that does not share it").arg(ports.port), true);
        if (main.socket) {
            int joined = 0;
            for (const QNetworkInterface& iface : interfaces_())
                if (main.socket->joinMulticastGroup(groupAddress, iface)) ++joined;
            // Without a join the unicast port still receives; the group does not.
            if (joined == 0) {
                main.state.problem = QStringLiteral("group %1 could not be joined on any interface").arg(groupText);
                main.state.receiving = false;
            }
        }
    } else {
        Port& main = AddPort(QStringLiteral("ContactsPort"), ports.port,
                             QStringLiteral("UDP port %1 on %2").arg(ports.port).arg(listenName), mainPrograms);
        Bind(main, listen, static_cast<quint16>(ports.port), QUdpSocket::DontShareAddress,
             QStringLiteral("%1 is held by another program").arg(main.state.where), listenChecked);
        if (!groupText.isEmpty()) {
            // The port may receive; the group the operator asked for does not.
            const QString noGroup = QStringLiteral("ContactsGroup \"%1\" is not a multicast group").arg(groupText);
            main.state.problem =
                main.state.problem.isEmpty() ? noGroup : QStringLiteral("%1; %2").arg(noGroup, main.state.problem);
            main.state.receiving = false;
        }
    }

    // LoggerPort: N1MM Logger+ and DXLog.net, on the listen address, exclusive like the port
    // above. The same number as ContactsPort is that port, which reads their datagrams too.
    if (ports.loggerPort != 0 && !loggersThere) {
        if (notAPort(ports.loggerPort)) {
            Port& logger = AddPort(QStringLiteral("LoggerPort"), ports.loggerPort,
                                   QStringLiteral("UDP port %1").arg(ports.loggerPort),
                                   QStringLiteral("N1MM Logger+, DXLog.net"));
            logger.state.problem = QStringLiteral("LoggerPort %1 is not a port").arg(ports.loggerPort);
        } else {
            Port& logger = AddPort(QStringLiteral("LoggerPort"), ports.loggerPort,
                                   QStringLiteral("UDP port %1 on %2").arg(ports.loggerPort).arg(listenName),
                                   QStringLiteral("N1MM Logger+, DXLog.net"));
            Bind(logger, listen, static_cast<quint16>(ports.loggerPort), QUdpSocket::DontShareAddress,
                 QStringLiteral("%1 is held by another program").arg(logger.state.where), listenChecked);
        }
    }

    // WinTestPort: every IPv4 address, shared, its senders always checked.
    if (ports.winTestPort != 0) {
        Port& winTest = AddPort(QStringLiteral("WinTestPort"), ports.winTestPort,
                                QStringLiteral("UDP port %1 on every IPv4 address").arg(ports.winTestPort),
                                QStringLiteral("Win-Test"));
        if (notAPort(ports.winTestPort)) {
            winTest.state.where = QStringLiteral("UDP port %1").arg(ports.winTestPort);
            winTest.state.problem = QStringLiteral("WinTestPort %1 is not a port").arg(ports.winTestPort);
        } else if (ports.winTestPort == ports.port || ports.winTestPort == ports.loggerPort) {
            winTest.state.problem = QStringLiteral("WinTestPort %1 is also %2: Win-Test is not heard there")
                                        .arg(ports.winTestPort)
                                        .arg(ports.winTestPort == ports.port ? QStringLiteral("ContactsPort")
                                                                             : QStringLiteral("LoggerPort"));
        } else {
            Bind(winTest, QHostAddress(QHostAddress::AnyIPv4), static_cast<quint16>(ports.winTestPort),
                 QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint,
                 QStringLiteral("UDP port %1 is held by another program that does not share it").arg(ports.winTestPort),
                 true);
        }
    }

    for (const auto& port : ports_)
        if (!port->state.problem.isEmpty()) problems << port->state.problem;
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

void ContactListener::Take(const QNetworkDatagram& datagram, Port& port) {
    if (port.checked && !FromArrivalNetwork(datagram)) {
        CountDrop(port, true);
        qCDebug(lcIntake) << "contact datagram dropped: sender" << datagram.senderAddress().toString()
                          << "is not on the network of interface"
                          << QNetworkInterface::interfaceNameFromIndex(datagram.interfaceIndex())
                          << "that it came in on";
        return;
    }
    DatagramReading reading = ReadContactDatagram(datagram.data());
    switch (reading.kind) {
    case DatagramKind::Malformed:
        CountDrop(port, false);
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

void ContactListener::ReadSocket(Port& port, int atMost, bool beyondLimit) {
    QUdpSocket* socket = port.socket;
    if (!socket) return;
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
        Take(datagram, port);
    }
}

void ContactListener::ReadTurn() {
    readScheduled_ = false;
    networksLearnedThisTurn_ = false;
    for (const auto& port : ports_) ReadSocket(*port, MaxDatagramsPerTurn, false);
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
    for (const auto& port : ports_) ReadSocket(*port, MaxDatagramsPerDrain, true);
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

void ContactListener::CountDrop(Port& port, bool foreign) {
    Drops& drops = drops_[port.state.key];
    ++(foreign ? drops.foreign : drops.unreadable);
    if (dropAnnouncementScheduled_) return;
    dropAnnouncementScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            dropAnnouncementScheduled_ = false;
            emit DatagramsDropped();
        },
        Qt::QueuedConnection);
}

void ContactListener::AnnounceWaiting() {
    announcementScheduled_ = false;
    if (pending_.empty()) return;
    emit ContactsWaiting();
}

}  // namespace vakto
