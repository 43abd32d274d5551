#pragma once

#include "composer/ContactDatagram.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QUdpSocket;

namespace vakto {

inline constexpr int DefaultContactsPort = 2237;

// Listens for the contacts that the station's logging programs announce over UDP: on the
// loopback address at a port, held exclusively; or, when a multicast group is named, on that port
// of every address, shared with the station's other listeners, with the group joined on every
// interface. Datagrams are read as soon as they arrive and their contacts handed on one at a time,
// each on its own turn of the event loop, so that a burst is taken off the socket while earlier
// contacts are still being posted. A datagram that does not parse is dropped with a trace under
// the vakto.server logging category.
class ContactListener : public QObject {
    Q_OBJECT

public:
    explicit ContactListener(QObject* parent = nullptr);
    ~ContactListener() override;

    // Starts (or restarts) listening. False when any part of it does not receive; Problem() then
    // says which and why, in words for the operator. Without a group, a loopback port held by
    // another program cannot be shared: the bind is exclusive, so that it fails instead of
    // receiving nothing.
    bool Start(int port, const QString& group);
    void Stop();
    bool Listening() const;
    QString Problem() const { return problem_; }

    // The interfaces a group is joined on: by default every interface that is up and can carry
    // multicast (the loopback interface included). Tests keep to the loopback interface.
    void SetGroupInterfaces(std::function<QList<QNetworkInterface>()> interfaces);
    // The port bound (0 when none is).
    quint16 UnicastPort() const;

    // While this says so (a network call of the page-server link is running and its wait lets
    // queued calls through), contacts are held back and handed on after it.
    void SetHoldWhile(std::function<bool()> holding) { holding_ = std::move(holding); }

    // Contacts read but not handed on yet.
    qsizetype PendingContacts() const { return pending_.size(); }
    // At most this many contacts wait; a datagram beyond that is dropped.
    static constexpr qsizetype MaxPending = 10000;

signals:
    void ContactArrived(const vakto::LoggedContact& contact);

private:
    void ReadDatagrams(QUdpSocket* socket, bool fromGroup);
    void DeliverNext();
    void ScheduleDelivery(int delayMs);
    bool FromStationNetwork(const QHostAddress& sender) const;

    QUdpSocket* unicast_ = nullptr;
    QUdpSocket* group_ = nullptr;
    QString problem_;
    std::function<QList<QNetworkInterface>()> interfaces_;
    QList<QPair<QHostAddress, int>> localNetworks_;
    QList<LoggedContact> pending_;
    bool deliveryScheduled_ = false;
    bool delivering_ = false;
    std::function<bool()> holding_;
};

}  // namespace vakto
