#pragma once

#include "link/FtpClient.h"
#include "link/FtpStep.h"

#include <QHostAddress>
#include <QIODevice>
#include <QSslSocket>

#include <memory>

namespace vakto {

class DataListener;

// The data connection of one store: opened actively (the client listens and the server
// connects, accepted only from the control connection's peer) or passively (the client connects
// to the control connection's peer), then the file sent over it and the connection closed so
// that the server gets all of it. Each wait is bounded by the client's time-outs; a failure
// fails the running step. The commands that set it up (PORT, EPSV, PASV, STOR) are the client's.
class FtpDataConnection {
public:
    FtpDataConnection(const FtpTimeouts& timeouts, const FtpStep& step);
    ~FtpDataConnection();
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    // Active: listens on a free port of the local IPv4 address; returns the port.
    quint16 Listen(quint32 localIPv4);
    // Active: waits for the server's connection, accepting it only from peer; any other
    // connector is closed at once and the wait goes on until its end. False when none came
    // within the data accept time-out. The listener is closed once a connection is accepted.
    bool Accept(const QHostAddress& peer);
    // Passive: the connection to peer's port, within the connect time-out.
    void ConnectTo(const QHostAddress& peer, quint16 port);

    // The connection, once accepted or connected.
    QSslSocket& Socket() { return *socket_; }
    // Closes the connection at once, without waiting for the peer.
    void Abort();

    // The file in blocks of DataBlock (over TLS when tls is set: the connection is encrypted
    // then), and the close: a transfer that makes no progress for the read time-out fails.
    void Send(QIODevice& file, bool tls);

private:
    void SendPlain(QIODevice& file);
    void SendEncrypted(QIODevice& file);
    void Close(bool tls);

    FtpTimeouts timeouts_;
    const FtpStep& step_;
    std::unique_ptr<DataListener> listener_;
    std::unique_ptr<QSslSocket> socket_;
};

}  // namespace vakto
