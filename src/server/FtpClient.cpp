#include "server/FtpClient.h"

#include "BuildConfig.h"
#include "common/AnsiText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <initializer_list>

namespace vakto {

namespace {

// A reply line (without its CR LF) longer than this fails the operation.
constexpr qsizetype MaxReplyLine = 16384;
// File data goes to the data connection in blocks of this size.
constexpr qint64 DataBlock = 4096;

[[noreturn]] void Fail(const char* what) { throw FtpError(what); }

bool HoldsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// IPv4 form of an address, also for an IPv4 address written as IPv6 (::ffff:a.b.c.d).
bool ToIPv4(const QHostAddress& address, quint32& out) {
    bool ok = false;
    out = address.toIPv4Address(&ok);
    return ok;
}

bool SameHost(const QHostAddress& a, const QHostAddress& b) {
    quint32 a4 = 0, b4 = 0;
    if (ToIPv4(a, a4) && ToIPv4(b, b4)) return a4 == b4;
    return a.isEqual(b, QHostAddress::StrictConversion);
}

// Closes a socket at once, without waiting for the peer.
void CloseNow(QAbstractSocket& socket) {
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState) socket.abort();
}

}  // namespace

struct FtpClient::Impl {
    FtpTimeouts timeouts;
    QString host = QString::fromUtf8(build::DefaultFtpHost);
    int port = 21;
    QString user = QString::fromUtf8(build::FtpAccountName);
    QString password;
    std::unique_ptr<QTcpSocket> control;
    // Bytes received on the control connection that do not yet make a whole line.
    QByteArray pending;

    bool IsOpen() const {
        return control && control->state() != QAbstractSocket::UnconnectedState;
    }

    void Close() {
        if (control) {
            CloseNow(*control);
            control.reset();
        }
        pending.clear();
    }

    // The control connection broke under us: close it and fail.
    [[noreturn]] void Broken() {
        Close();
        Fail("FTP: the control connection was closed");
    }

    void RequireOpen() const {
        if (!IsOpen()) Fail("FTP: not connected");
    }

    // Sends one command line. An argument holding CR or LF would smuggle a second command onto
    // the wire; it is refused before anything is sent.
    void Send(const char* command, const QString& argument = QString()) {
        if (HoldsLineBreak(argument)) Fail("FTP: a command argument holds a line break");
        RequireOpen();
        QByteArray line(command);
        if (!argument.isNull()) line += ' ' + ToAnsi(argument);
        line += "\r\n";
        if (control->write(line) != line.size()) Broken();
        while (control->bytesToWrite() > 0) {
            if (!control->waitForBytesWritten(timeouts.readMs)) {
                if (control->state() != QAbstractSocket::ConnectedState) Broken();
                Fail("FTP: time-out while sending a command");
            }
        }
    }

    // One line from the server, without its line end. Each wait for data is bounded by the
    // read time-out; a line longer than MaxReplyLine fails.
    QByteArray ReadLine() {
        for (;;) {
            const qsizetype end = pending.indexOf('\n');
            if (end >= 0) {
                QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.endsWith('\r')) line.chop(1);
                if (line.size() > MaxReplyLine) Fail("FTP: reply line too long");
                return line;
            }
            // No line end yet: everything but a final CR already belongs to the line.
            if (pending.size() - (pending.endsWith('\r') ? 1 : 0) > MaxReplyLine)
                Fail("FTP: reply line too long");
            RequireOpen();
            if (control->bytesAvailable() == 0 && !control->waitForReadyRead(timeouts.readMs)) {
                if (control->bytesAvailable() == 0) {
                    if (control->state() != QAbstractSocket::ConnectedState) Broken();
                    Fail("FTP: no reply within the read time-out");
                }
            }
            pending += control->read(MaxReplyLine + 2);
        }
    }

    // A whole reply, single or multi-line (RFC 959: "123-" first line, ended by "123 "), and
    // its code. The reply's text is not kept: nothing looks at it.
    int ReadReply() {
        const QByteArray first = ReadLine();
        if (first.size() < 3 || !IsDigit(first[0]) || !IsDigit(first[1]) || !IsDigit(first[2]) ||
            (first.size() > 3 && first[3] != ' ' && first[3] != '-'))
            Fail("FTP: malformed reply");
        const int code = first.left(3).toInt();
        if (first.size() > 3 && first[3] == '-') {
            const QByteArray last = first.left(3) + ' ';
            for (;;) {
                const QByteArray line = ReadLine();
                if (line.startsWith(last) || line == first.left(3)) break;
            }
        }
        return code;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    int Expect(std::initializer_list<int> accepted, const char* failure) {
        const int code = ReadReply();
        for (int ok : accepted)
            if (code == ok) return code;
        Fail(failure);
    }

    void Connect() {
        // An open control connection is left as it is; the caller's failure path closes it.
        if (IsOpen()) Fail("FTP: already connected");
        if (HoldsLineBreak(user) || HoldsLineBreak(password))
            Fail("FTP: a command argument holds a line break");
        if (port < 1 || port > 65535) Fail("FTP: invalid port");
        Close();
        control = std::make_unique<QTcpSocket>();
        // Active mode sends the local address in a PORT command, which only carries IPv4.
        control->connectToHost(host, static_cast<quint16>(port), QIODevice::ReadWrite,
                               QAbstractSocket::IPv4Protocol);
        if (!control->waitForConnected(timeouts.connectMs)) {
            Close();
            Fail("FTP: could not connect to the server");
        }
        try {
            Expect({220}, "FTP: no greeting from the server");
            Send("USER", user);
            const int code = Expect({230, 331}, "FTP: user name refused");
            if (code == 331) {
                Send("PASS", password);
                if (Expect({230, 530}, "FTP: log-in refused") == 530)
                    throw FtpLogInRefused("FTP: log-in refused");
            }
            Send("TYPE", QStringLiteral("I"));
            Expect({200}, "FTP: TYPE I refused");
            Send("SYST");
            Expect({200, 215, 500}, "FTP: SYST refused");
        } catch (const FtpError&) {
            Close();
            throw;
        }
    }

    // Waits for the server's data connection, accepting it only from the control connection's
    // peer; any other connector is closed at once and the wait goes on until its deadline.
    std::unique_ptr<QTcpSocket> AcceptData(QTcpServer& listener) {
        const QHostAddress peer = control->peerAddress();
        QDeadlineTimer deadline(timeouts.dataAcceptMs);
        for (;;) {
            while (listener.hasPendingConnections()) {
                std::unique_ptr<QTcpSocket> data(listener.nextPendingConnection());
                if (!data) break;
                data->setParent(nullptr);
                if (SameHost(data->peerAddress(), peer)) return data;
                CloseNow(*data);
            }
            const qint64 left = deadline.remainingTime();
            if (left <= 0) Fail("FTP: the server opened no data connection");
            bool timedOut = false;
            if (!listener.waitForNewConnection(static_cast<int>(left), &timedOut) && !timedOut)
                Fail("FTP: data listener failed");
        }
    }

    void SendFile(QFile& file, QTcpSocket& data) {
        for (;;) {
            const QByteArray block = file.read(DataBlock);
            if (block.isEmpty()) {
                if (!file.atEnd()) Fail("FTP: the local file cannot be read");
                break;
            }
            if (data.write(block) != block.size()) Fail("FTP: data connection broken");
            while (data.bytesToWrite() > 0)
                if (!data.waitForBytesWritten(timeouts.readMs)) Fail("FTP: data connection broken");
        }
        data.disconnectFromHost();
        if (data.state() != QAbstractSocket::UnconnectedState &&
            !data.waitForDisconnected(timeouts.readMs))
            Fail("FTP: the data connection did not close");
    }

    void Put(const QString& localFile, const QString& remoteName) {
        if (HoldsLineBreak(remoteName)) Fail("FTP: a command argument holds a line break");
        RequireOpen();
        QFile file(localFile);
        if (!file.open(QIODevice::ReadOnly)) Fail("FTP: the local file cannot be opened");

        quint32 local4 = 0;
        const QHostAddress local = control->localAddress();
        if (!ToIPv4(local, local4)) Fail("FTP: no IPv4 address for a data connection");
        QTcpServer listener;
        listener.setMaxPendingConnections(4);
        if (!listener.listen(QHostAddress(local4), 0)) Fail("FTP: cannot listen for data");
        const quint16 dataPort = listener.serverPort();

        const QString portArgument = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                         .arg((local4 >> 24) & 0xFF)
                                         .arg((local4 >> 16) & 0xFF)
                                         .arg((local4 >> 8) & 0xFF)
                                         .arg(local4 & 0xFF)
                                         .arg(dataPort >> 8)
                                         .arg(dataPort & 0xFF);
        Send("PORT", portArgument);
        Expect({200}, "FTP: PORT refused");
        Send("STOR", remoteName);
        Expect({125, 150}, "FTP: STOR refused");
        {
            std::unique_ptr<QTcpSocket> data = AcceptData(listener);
            listener.close();
            try {
                SendFile(file, *data);
            } catch (const FtpError&) {
                CloseNow(*data);
                throw;
            }
        }
        Expect({226, 250, 225}, "FTP: the store was not confirmed");
    }
};

FtpClient::FtpClient(FtpTimeouts timeouts) : d(std::make_unique<Impl>()) { d->timeouts = timeouts; }

FtpClient::~FtpClient() { d->Close(); }

void FtpClient::setHost(const QString& host) { d->host = host; }
void FtpClient::setPort(int port) { d->port = port; }
void FtpClient::setUser(const QString& user) { d->user = user; }
void FtpClient::setPassword(const QString& password) { d->password = password; }
QString FtpClient::host() const { return d->host; }
int FtpClient::port() const { return d->port; }

void FtpClient::Connect() { d->Connect(); }

void FtpClient::ChangeDir(const QString& path) {
    d->Send("CWD", path);
    d->Expect({200, 250}, "FTP: CWD refused");
}

void FtpClient::Put(const QString& localFile, const QString& remoteName) {
    d->Put(localFile, remoteName);
}

void FtpClient::Noop() {
    d->Send("NOOP");
    d->Expect({200}, "FTP: NOOP refused");
}

void FtpClient::Disconnect() { d->Close(); }

bool FtpClient::IsOpen() const { return d->IsOpen(); }

}  // namespace vakto
