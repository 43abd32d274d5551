#include "link/FtpDataConnection.h"

#include "link/FtpWaits.h"
#include "platform/Platform.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QTcpServer>

#include <deque>

namespace vakto {

namespace {

// File data goes to the data connection in blocks of this size; the socket may hold up to
// DataHighWater bytes not yet handed to the system before the client waits for it.
constexpr qint64 DataBlock = 64 * 1024;
constexpr qint64 DataHighWater = 4 * DataBlock;

// The same host, also when one address is an IPv4 address written as IPv6 (::ffff:a.b.c.d).
bool SameHost(const QHostAddress& a, const QHostAddress& b) {
    bool aIsIPv4 = false, bIsIPv4 = false;
    const quint32 a4 = a.toIPv4Address(&aIsIPv4);
    const quint32 b4 = b.toIPv4Address(&bIsIPv4);
    if (aIsIPv4 && bIsIPv4) return a4 == b4;
    return a.isEqual(b, QHostAddress::StrictConversion);
}

qint64 Unsent(const QSslSocket& socket) { return socket.bytesToWrite() + socket.encryptedBytesToWrite(); }

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor() {
        if (fd >= 0) platform::CloseSocket(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

}  // namespace

// A listener that hands out the descriptors of the connections it accepts, so that each can go
// into a TLS socket.
class DataListener : public QTcpServer {
public:
    ~DataListener() override {
        for (qintptr fd : descriptors_) platform::CloseSocket(static_cast<int>(fd));
    }
    std::deque<qintptr> descriptors_;

protected:
    void incomingConnection(qintptr descriptor) override { descriptors_.push_back(descriptor); }
};

FtpDataConnection::FtpDataConnection(const FtpTimeouts& timeouts, const FtpStep& step)
    : timeouts_(timeouts), step_(step) {}

FtpDataConnection::~FtpDataConnection() = default;

quint16 FtpDataConnection::Listen(quint32 localIPv4) {
    listener_ = std::make_unique<DataListener>();
    if (!listener_->listen(QHostAddress(localIPv4), 0)) step_.Fail("cannot listen for data");
    return listener_->serverPort();
}

bool FtpDataConnection::Accept(const QHostAddress& peer) {
    const QDeadlineTimer deadline(timeouts_.dataAcceptMs);
    for (;;) {
        while (!listener_->descriptors_.empty()) {
            const qintptr fd = listener_->descriptors_.front();
            listener_->descriptors_.pop_front();
            auto data = std::make_unique<QSslSocket>();
            if (!data->setSocketDescriptor(fd)) {
                platform::CloseSocket(static_cast<int>(fd));
                continue;
            }
            if (SameHost(data->peerAddress(), peer)) {
                data->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                socket_ = std::move(data);
                listener_->close();
                listener_.reset();
                return true;
            }
            data->abort();
        }
        const int slice = NextSlice(deadline);
        if (slice == 0) return false;
        bool timedOut = false;
        if (!listener_->waitForNewConnection(slice, &timedOut) && !timedOut) step_.Fail("data listener failed");
    }
}

void FtpDataConnection::ConnectTo(const QHostAddress& peer, quint16 port) {
    socket_ = std::make_unique<QSslSocket>();
    const QDeadlineTimer deadline(timeouts_.connectMs);
    socket_->connectToHost(peer, port);
    while (socket_->state() != QAbstractSocket::ConnectedState) {
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            step_.Fail("the passive data connection was refused", FtpFailureKind::ConnectionRefused);
        const int slice = NextSlice(deadline);
        if (slice == 0) {
            Abort();
            step_.Fail("no passive data connection within the connect time-out", FtpFailureKind::NoDataConnection,
                       timeouts_.connectMs);
        }
        socket_->waitForConnected(slice);
    }
    // The file's last bytes go out at once, not held back for an acknowledgement.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

void FtpDataConnection::Abort() {
    if (socket_) socket_->abort();
}

void FtpDataConnection::Send(QIODevice& file, bool tls) {
    if (tls) SendEncrypted(file);
    else SendPlain(file);
    Close(tls);
}

// Plain data go straight from one reused buffer to the socket: no allocation and no copy into
// the socket's own buffer for each block.
void FtpDataConnection::SendPlain(QIODevice& file) {
    const int fd = static_cast<int>(socket_->socketDescriptor());
    if (fd < 0) step_.Fail("data connection broken", FtpFailureKind::Closed);
    QByteArray buffer(DataBlock, Qt::Uninitialized);
    // A transfer fails when it makes no progress for the read time-out.
    QDeadlineTimer stall(timeouts_.readMs);
    for (;;) {
        const qint64 n = file.read(buffer.data(), DataBlock);
        if (n < 0 || (n == 0 && !file.atEnd())) step_.Fail("the local file cannot be read");
        if (n == 0) break;
        qint64 sent = 0;
        while (sent < n) {
            bool wouldBlock = false;
            const std::int64_t w = platform::SendSome(fd, buffer.constData() + sent, n - sent, &wouldBlock);
            if (w > 0) {
                sent += w;
                stall.setRemainingTime(timeouts_.readMs);
            } else if (wouldBlock) {
                const int slice = NextSlice(stall);
                if (slice == 0)
                    step_.Fail("no progress within the read time-out", FtpFailureKind::NoAnswer, timeouts_.readMs);
                platform::WaitWritable(fd, slice);
            } else {
                step_.Fail("data connection broken", FtpFailureKind::Closed);
            }
        }
    }
}

void FtpDataConnection::SendEncrypted(QIODevice& file) {
    QSslSocket& data = *socket_;
    QByteArray buffer(DataBlock, Qt::Uninitialized);
    // A transfer fails when it makes no progress for the read time-out.
    QDeadlineTimer stall(timeouts_.readMs);
    bool atEnd = false;
    for (;;) {
        if (data.state() != QAbstractSocket::ConnectedState) step_.Fail("data connection broken", FtpFailureKind::Closed);
        if (!atEnd && Unsent(data) < DataHighWater) {
            const qint64 n = file.read(buffer.data(), DataBlock);
            if (n < 0 || (n == 0 && !file.atEnd())) step_.Fail("the local file cannot be read");
            if (n == 0) {
                atEnd = true;
            } else if (data.write(buffer.constData(), n) != n) {
                step_.Fail("data connection broken", FtpFailureKind::Closed);
            } else {
                // Hands the block to the system as far as it takes it, without waiting.
                data.flush();
            }
            continue;
        }
        const qint64 before = Unsent(data);
        if (before == 0) break;
        const int slice = NextSlice(stall);
        if (slice == 0) step_.Fail("no progress within the read time-out", FtpFailureKind::NoAnswer, timeouts_.readMs);
        data.waitForBytesWritten(slice);
        if (Unsent(data) < before) stall.setRemainingTime(timeouts_.readMs);
    }
}

void FtpDataConnection::Close(bool tls) {
    QSslSocket& data = *socket_;
    // Over TLS the server may still send on the data connection (a session ticket, its
    // close_notify) after the client's last byte. A socket closed with such bytes unread, or
    // receiving them after its close, resets the connection, and the server then loses the end
    // of the file. So the connection is kept open on a second descriptor, closed for sending
    // only, and read until the server closes it (within the read time-out).
    Descriptor keep(tls ? platform::Duplicate(static_cast<int>(data.socketDescriptor())) : -1);
    data.disconnectFromHost();
    const QDeadlineTimer closing(timeouts_.readMs);
    while (data.state() != QAbstractSocket::UnconnectedState) {
        const int slice = NextSlice(closing);
        if (slice == 0) step_.Fail("the data connection did not close", FtpFailureKind::NoAnswer, timeouts_.readMs);
        data.waitForDisconnected(slice);
    }
    if (keep.fd >= 0) {
        platform::ShutdownSending(keep.fd);
        const QDeadlineTimer end(timeouts_.readMs);
        for (;;) {
            const int slice = NextSlice(end);
            if (slice == 0) break;  // the reply to STOR decides
            if (!platform::WaitReadable(keep.fd, slice)) continue;
            char buffer[4096];
            bool wouldBlock = false;
            const std::int64_t n = platform::ReceiveSome(keep.fd, buffer, sizeof buffer, &wouldBlock);
            if (n == 0 || (n < 0 && !wouldBlock)) break;
        }
    }
}

}  // namespace vakto
