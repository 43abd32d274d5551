#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Two network namespaces of the test's own, "this computer" and "another computer" of the
// station, that tests join with veth pairs to see what arrives from a network. While the object
// lives the test's thread works in "this computer" (sockets opened and interfaces listed there);
// the other one is reached through the sockets opened in it. Neither has a name in the system:
// both vanish when the object goes, and with the process if it dies, links and all.
//
// Needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN) and iproute2's ip.
class LinkedNamespaces {
public:
    LinkedNamespaces() = default;
    ~LinkedNamespaces();
    LinkedNamespaces(const LinkedNamespaces&) = delete;
    LinkedNamespaces& operator=(const LinkedNamespaces&) = delete;

    // Makes both namespaces, with the loopback interface up in each; false, with why, when this
    // process may not.
    bool Create(QString* why);

    // Joins the two with a veth pair: here on this computer, there on the other one, each end up
    // with its addresses ("10.77.1.1/24").
    bool Link(const QString& here, const QStringList& hereAddresses, const QString& there,
              const QStringList& thereAddresses, QString* why);

    // A UDP socket of the other computer bound to address, port 0 (its descriptor, -1 on failure),
    // that may send to a broadcast address.
    // With multicastInterface, its multicast goes out through that interface of the other computer.
    int OpenThere(const QString& address, QString* why, const QString& multicastInterface = QString());
    // Sends from a socket of OpenThere.
    static bool SendFrom(int socket, const QByteArray& datagram, const QString& to, quint16 port);

private:
    bool RunIp(const QStringList& arguments, QString* why);
    bool There(const std::function<bool()>& work);

    int original_ = -1;
    int here_ = -1;
    int there_ = -1;
    std::vector<int> sockets_;
};
