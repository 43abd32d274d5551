#include "LinkedNamespaces.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int OpenThreadNamespace() { return ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); }

QString Errno(const char* what) { return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno))); }

bool ParseIpv4(const QString& text, in_addr* address) {
    return ::inet_pton(AF_INET, text.toLatin1().constData(), address) == 1;
}

}  // namespace

LinkedNamespaces::~LinkedNamespaces() {
    for (int socket : sockets_) ::close(socket);
    // The thread goes back where it was; the namespaces go with their last descriptor.
    if (original_ >= 0) {
        if (::setns(original_, CLONE_NEWNET) != 0) qFatal("cannot return to the test's network namespace");
        ::close(original_);
    }
    if (here_ >= 0) ::close(here_);
    if (there_ >= 0) ::close(there_);
}

bool LinkedNamespaces::Create(QString* why) {
    original_ = OpenThreadNamespace();
    if (original_ < 0) return *why = Errno("open /proc/thread-self/ns/net"), false;
    // A namespace for the thread alone (the process's other threads stay where they are).
    if (::unshare(CLONE_NEWNET) != 0) {
        *why = Errno("unshare(CLONE_NEWNET)");
        ::close(original_);
        original_ = -1;
        return false;
    }
    here_ = OpenThreadNamespace();
    if (::unshare(CLONE_NEWNET) != 0) return *why = Errno("unshare(CLONE_NEWNET)"), false;
    there_ = OpenThreadNamespace();
    if (here_ < 0 || there_ < 0 || ::setns(here_, CLONE_NEWNET) != 0) return *why = Errno("setns"), false;
    if (!RunIp({"link", "set", "lo", "up"}, why)) return false;
    bool up = false;
    if (!There([&] { return up = RunIp({"link", "set", "lo", "up"}, why); }) || !up) return false;
    // A datagram from an address of another link of this computer must reach the program's check,
    // not be stopped by the system's reverse-path filter.
    for (const char* conf : {"all", "default"}) {
        QFile filter(QStringLiteral("/proc/sys/net/ipv4/conf/%1/rp_filter").arg(QLatin1String(conf)));
        if (!filter.open(QIODevice::WriteOnly) || filter.write("0\n") != 2)
            return *why = QStringLiteral("cannot turn the reverse-path filter off: ") + filter.errorString(), false;
    }
    return true;
}

bool LinkedNamespaces::RunIp(const QStringList& arguments, QString* why) {
    // The child is made by this thread, so it works in the thread's namespace.
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForStarted(10000)) return *why = QStringLiteral("cannot run ip: ") + ip.errorString(), false;
    if (!ip.waitForFinished(10000) || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0) {
        ip.kill();
        ip.waitForFinished(1000);
        *why = QStringLiteral("ip %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(ip.readAllStandardError()));
        return false;
    }
    return true;
}

bool LinkedNamespaces::There(const std::function<bool()>& work) {
    if (::setns(there_, CLONE_NEWNET) != 0) return false;
    const bool done = work();
    if (::setns(here_, CLONE_NEWNET) != 0) qFatal("cannot return to this computer's network namespace");
    return done;
}

bool LinkedNamespaces::Link(const QString& here, const QStringList& hereAddresses, const QString& there,
                            const QStringList& thereAddresses, QString* why) {
    if (!RunIp({"link", "add", here, "type", "veth", "peer", "name", there}, why)) return false;
    const QString otherNamespace = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(there_);
    if (!RunIp({"link", "set", there, "netns", otherNamespace}, why)) return false;
    for (const QString& address : hereAddresses)
        if (!RunIp({"address", "add", address, "dev", here}, why)) return false;
    if (!RunIp({"link", "set", here, "up"}, why)) return false;
    QFile filter(QStringLiteral("/proc/sys/net/ipv4/conf/%1/rp_filter").arg(here));
    if (!filter.open(QIODevice::WriteOnly) || filter.write("0\n") != 2)
        return *why = QStringLiteral("cannot turn the reverse-path filter off: ") + filter.errorString(), false;
    bool done = false;
    There([&] {
        for (const QString& address : thereAddresses)
            if (!RunIp({"address", "add", address, "dev", there}, why)) return false;
        return done = RunIp({"link", "set", there, "up"}, why);
    });
    return done;
}

int LinkedNamespaces::OpenThere(const QString& address, QString* why, const QString& multicastInterface) {
    int socket = -1;
    There([&] {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (!ParseIpv4(address, &from.sin_addr)) return *why = address + QStringLiteral(" is no IPv4 address"), false;
        socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (socket < 0) return *why = Errno("socket"), false;
        sockets_.push_back(socket);
        // Win-Test's stations send to the network's broadcast address.
        const int on = 1;
        if (::setsockopt(socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            return *why = Errno("SO_BROADCAST"), false;
        if (::bind(socket, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            *why = Errno("bind") + u' ' + address;
            socket = -1;
            return false;
        }
        if (!multicastInterface.isEmpty()) {
            ip_mreqn through{};
            through.imr_ifindex = static_cast<int>(::if_nametoindex(multicastInterface.toLatin1().constData()));
            if (through.imr_ifindex == 0 ||
                ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &through, sizeof through) != 0) {
                *why = Errno("IP_MULTICAST_IF") + u' ' + multicastInterface;
                socket = -1;
                return false;
            }
        }
        return true;
    });
    return socket;
}

bool LinkedNamespaces::SendFrom(int socket, const QByteArray& datagram, const QString& to, quint16 port) {
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    if (socket < 0 || !ParseIpv4(to, &target.sin_addr)) return false;
    return ::sendto(socket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                    reinterpret_cast<sockaddr*>(&target), sizeof target) == datagram.size();
}
