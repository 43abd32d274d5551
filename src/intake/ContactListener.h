#pragma once

#include "intake/ContactDatagram.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QNetworkDatagram;
class QUdpSocket;

namespace vakto {

inline constexpr int DefaultContactsPort = 2237;

// Where to listen, as the settings say.
struct ContactPorts {
    QString listen;                   // ContactsListen: the address of ContactsPort and LoggerPort; empty: 127.0.0.1
    int port = DefaultContactsPort;   // ContactsPort
    QString group;                    // ContactsGroup: empty for none
    int loggerPort = 0;               // LoggerPort (N1MM Logger+, DXLog.net; 12060 by default): 0 for none
    int winTestPort = 0;              // WinTestPort (Win-Test; 9871 by default): 0 for none
};

// One port listened on, for the operator: what it is, whether it receives, what it dropped.
struct ContactPortState {
    QString key;        // the settings key that names it: "ContactsPort", "LoggerPort", "WinTestPort"
    int port = 0;
    QString where;      // "UDP port 2237 on 127.0.0.1"
    QString programs;   // the programs that send there by default
    bool receiving = false;
    QString problem;    // why it does not receive; empty when it does
    // Datagrams dropped since the program started: from a sender outside this computer's
    // networks, and ones that are no message of any of the programs (a wrong checksum, say).
    qint64 foreign = 0;
    qint64 unreadable = 0;
};

// A contact announced by a logging program, read and waiting to be posted.
struct ReceivedContact {
    DatagramReading reading;  // kind Contact, ContactReplaced or ContactDeleted, with its contact
    QByteArray datagram;      // the datagram as it came: what is kept of it when it is not posted
};

// Listens for the contacts that the station's logging programs announce over UDP, and keeps
// every one it reads until the posting side takes it.
//
// Where it listens: without a multicast group, at a port of one address (127.0.0.1 unless told
// otherwise), held exclusively; with a group, at that port of every address, shared with the
// station's other listeners, with the group joined on every interface. Beside it, at the contest
// loggers' port of the same address (held exclusively too), and at Win-Test's port of every IPv4
// address, shared so that Win-Test on this computer and the station's other listeners keep it and
// the broadcasts of the LAN arrive; its senders are always checked. A datagram that comes
// from the network (on a socket not bound to loopback) is taken only when its sender lies in a
// network of the interface it arrived on: the station's other computers, never a sender that is
// merely pretending to be one of them from another link. A datagram that fails that, does not
// parse or is not a contact is dropped with a trace under the vakto.intake logging category, and
// counted for its port. The listener only listens: it never sends.
//
// Contacts, their edits and their deletes wait in the order they came; the posting side peeks
// at the oldest, posts it and pops it, and may leave it there and try again later (a full disk):
// the others wait behind it. Nothing read is ever dropped. When the list reaches its limit the
// sockets are not read until it has shrunk to half of it (the system keeps what fits in their
// buffers meanwhile), and a turn of the event loop reads a bounded number of datagrams, so that
// a flood of announcements holds neither the memory nor the event loop.
class ContactListener : public QObject {
    Q_OBJECT

public:
    explicit ContactListener(QObject* parent = nullptr);
    ~ContactListener() override;

    // Starts (or restarts) listening at port of listenAddress (empty: 127.0.0.1; "0.0.0.0" every
    // IPv4 address; "::" every address, IPv4 and IPv6), or, with a group, of every address. False
    // when any part of it does not receive; Problem() then says which and why, in words for the
    // operator. A listen address that is not an address is used as 127.0.0.1, and Note() says
    // so: that alone is no problem, the port receives there. A group that is not a multicast
    // group leaves the port without the group, which is a problem.
    // Without a group, a port held by another program cannot be shared: the bind is exclusive, so
    // that it fails instead of receiving nothing. What was read before stays.
    bool Start(const QString& listenAddress, int port, const QString& group) {
        return Start(ContactPorts{listenAddress, port, group, 0, 0});
    }
    // The same on 127.0.0.1.
    bool Start(int port, const QString& group) { return Start(QString(), port, group); }
    // The same with the contest loggers' port and Win-Test's port beside it (each 0 for none; a
    // logger port equal to ContactsPort is that port). False when any of them does not receive.
    bool Start(const ContactPorts& ports);
    // Every port listened on, in the order of ContactPorts, with whether it receives and what it
    // dropped since the program started; none while stopped.
    QList<ContactPortState> Ports() const;
    // Stops listening. What the sockets hold by then is read first (see Drain()); every contact
    // read stays until the posting side takes it.
    void Stop();
    bool Listening() const;
    QString Problem() const { return problem_; }
    // What listens otherwise than the settings asked, in words for the operator; empty when as
    // asked.
    QString Note() const { return note_; }

    // The interfaces a group is joined on: by default every interface that is up and can carry
    // multicast (the loopback interface included). Tests keep to the loopback interface.
    void SetGroupInterfaces(std::function<QList<QNetworkInterface>()> interfaces);
    // The port of ContactsPort bound (0 when none is).
    quint16 UnicastPort() const;

    // Contacts read and not taken yet.
    qsizetype PendingContacts() const { return static_cast<qsizetype>(pending_.size()); }
    // The oldest waiting contact, or nullptr when none waits. The pointer stays valid until it is
    // popped or the list is emptied (TakeAllDatagrams()); contacts read meanwhile do not move it.
    const ReceivedContact* Peek() const;
    // Removes the oldest waiting contact (after it was posted, or found to be posted already).
    // Nothing waiting: nothing happens.
    void Pop();
    // Reads every datagram still waiting in the sockets now, without waiting for more and
    // whatever the limit (at close; bounded all the same, so that a flood cannot hold it).
    void Drain();
    // The datagrams of every waiting contact, oldest first; the list is empty afterwards (at
    // close: SavePendingContacts keeps them for the next start).
    QList<QByteArray> TakeAllDatagrams();

    // At most this many contacts, or datagrams of this many bytes together, wait before the
    // sockets are left unread; reading goes on once fewer than half of each wait. The bytes bound
    // what a flood of large datagrams can take of the memory.
    static constexpr qsizetype MaxPending = 100000;
    static constexpr qsizetype MaxPendingBytes = qsizetype(64) * 1024 * 1024;
    // Other limits (tests); 0 or less: MaxPending and MaxPendingBytes.
    void SetPendingLimit(qsizetype limit, qsizetype bytes = 0);
    // The sockets are left unread because the limit is reached.
    bool ReadingPaused() const { return paused_; }


signals:
    // Contacts were read and wait. At most once a turn of the event loop.
    void ContactsWaiting();
    // Datagrams were dropped (Ports() counts them). At most once a turn of the event loop.
    void DatagramsDropped();

private:
    struct Arrival {
        bool loopback = false;
        QList<QPair<QHostAddress, int>> networks;
    };
    struct Port {
        ContactPortState state;
        QUdpSocket* socket = nullptr;  // none when it could not be bound
        bool checked = false;          // the socket hears the network: its senders are checked
    };
    struct Drops {
        qint64 foreign = 0;
        qint64 unreadable = 0;
    };

    Port& AddPort(const QString& key, int number, const QString& where, const QString& programs);
    void Bind(Port& port, const QHostAddress& address, quint16 number, QAbstractSocket::BindMode mode,
              const QString& held, bool checked);
    void ReadTurn();
    void ReadSocket(Port& port, int atMost, bool beyondLimit);
    void Take(const QNetworkDatagram& datagram, Port& port);
    bool FromArrivalNetwork(const QNetworkDatagram& datagram);
    bool InArrivalNetwork(int interfaceIndex, const QHostAddress& sender) const;
    void LearnNetworks();
    void AnnounceWaiting();
    void ScheduleAnnouncement();
    void CountDrop(Port& port, bool foreign);
    void ResumeWhenShrunk();

    std::vector<std::unique_ptr<Port>> ports_;
    QHash<QString, Drops> drops_;  // by the port's key, since the program started
    QString problem_;
    QString note_;
    std::function<QList<QNetworkInterface>()> interfaces_;

    // The networks of each interface by index, and every address of this computer.
    QHash<int, Arrival> arrivals_;
    QList<QHostAddress> ownAddresses_;
    bool networksLearnedThisTurn_ = false;

    std::deque<ReceivedContact> pending_;
    qsizetype limit_ = MaxPending;
    qsizetype bytesLimit_ = MaxPendingBytes;
    qsizetype pendingBytes_ = 0;  // the datagram bytes of the waiting contacts
    bool paused_ = false;
    bool readScheduled_ = false;
    bool announcementScheduled_ = false;
    bool dropAnnouncementScheduled_ = false;
};

}  // namespace vakto
