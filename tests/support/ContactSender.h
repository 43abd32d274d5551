#pragma once

// Builds the datagrams the station's logging programs send for a logged contact, the way they
// build them: WSJT-X's messages with QDataStream (big-endian, Qt_5_2 for schema 2 and Qt_5_4 for
// schema 3), N1MM Logger+'s <contactinfo>, <contactreplace> and <contactdelete> XML. Header-only,
// so the benchmarks use it too.

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHostAddress>
#include <QIODevice>
#include <QString>
#include <QNetworkInterface>
#include <functional>
#include <QUdpSocket>

namespace contactsender {

inline constexpr quint32 Magic = 0xadbccbda;

// The fields of a "QSO Logged" message (type 5), in their order on the wire.
struct QsoLogged {
    QDateTime timeOff = QDateTime(QDate(2024, 1, 15), QTime(12, 40, 5), Qt::UTC);
    QString call = QStringLiteral("XX9ABC");
    QString grid = QStringLiteral("JO01AB");
    quint64 frequencyHz = 144174000;
    QString mode = QStringLiteral("MSK144");
    QString sent = QStringLiteral("+05");
    QString received = QStringLiteral("-03");
    QString power = QStringLiteral("500");
    QString comments;
    QString name = QStringLiteral("Al");
    QDateTime timeOn = QDateTime(QDate(2024, 1, 15), QTime(12, 34, 10), Qt::UTC);
    QString operatorCall = QStringLiteral("XX1DX");
    QString myCall = QStringLiteral("XX1DX");
    QString myGrid = QStringLiteral("KP20LE");
    QString exchangeSent;
    QString exchangeReceived;
    bool propagationMode = false;  // newer versions append the ADIF propagation mode
};

inline QDataStream::Version StreamVersion(quint32 schema) {
    return schema >= 3 ? QDataStream::Qt_5_4 : QDataStream::Qt_5_2;
}

// The protocol's string: quint32 byte count and the UTF-8 bytes; a null string is 0xffffffff.
inline void PutUtf8(QDataStream& out, const QString& text) {
    out << (text.isNull() ? QByteArray() : text.toUtf8());
}

inline QByteArray Message(quint32 schema, quint32 type, const std::function<void(QDataStream&)>& body) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(StreamVersion(schema));
    out.setByteOrder(QDataStream::BigEndian);
    out << Magic << schema << type;
    PutUtf8(out, QStringLiteral("WSJT-X"));
    body(out);
    return bytes;
}

inline QByteArray QsoLoggedDatagram(const QsoLogged& q, quint32 schema = 2) {
    return Message(schema, 5, [&](QDataStream& out) {
        out << q.timeOff;
        PutUtf8(out, q.call);
        PutUtf8(out, q.grid);
        out << q.frequencyHz;
        for (const QString* s : {&q.mode, &q.sent, &q.received, &q.power, &q.comments, &q.name})
            PutUtf8(out, *s);
        out << q.timeOn;
        for (const QString* s : {&q.operatorCall, &q.myCall, &q.myGrid, &q.exchangeSent, &q.exchangeReceived})
            PutUtf8(out, *s);
        if (q.propagationMode) PutUtf8(out, QStringLiteral("MS"));
    });
}

// A whole ADIF file as WSJT-X writes it for one contact.
inline QString WsjtxAdif(const QString& call = QStringLiteral("XX9ABC"), const QString& timeOn = QStringLiteral("123410"),
                         const QString& band = QStringLiteral("2m")) {
    auto f = [](const char* name, const QString& value) {
        return QStringLiteral("<%1:%2>%3 ").arg(QString::fromLatin1(name)).arg(value.size()).arg(value);
    };
    return QStringLiteral("\n<adif_ver:5>3.1.0 <programid:6>WSJT-X <EOH>\n") + f("call", call) +
           f("gridsquare", QStringLiteral("JO01")) + f("mode", QStringLiteral("MFSK")) +
           f("submode", QStringLiteral("Q65")) + f("rst_sent", QStringLiteral("-15")) +
           f("rst_rcvd", QStringLiteral("-12")) + f("qso_date", QStringLiteral("20240115")) +
           f("time_on", timeOn) + f("qso_date_off", QStringLiteral("20240115")) +
           f("time_off", QStringLiteral("124005")) + f("band", band) + f("freq", QStringLiteral("144.170000")) +
           f("station_callsign", QStringLiteral("XX1DX")) + f("my_gridsquare", QStringLiteral("KP20LE")) +
           f("comment", QStringLiteral("tnx")) + QStringLiteral("<EOR>");
}

inline QByteArray LoggedAdifDatagram(const QString& adif, quint32 schema = 2) {
    return Message(schema, 12, [&](QDataStream& out) { PutUtf8(out, adif); });
}

inline QByteArray HeartbeatDatagram(quint32 schema = 2) {
    return Message(schema, 0, [](QDataStream& out) {
        out << quint32(3);
        PutUtf8(out, QStringLiteral("2.6.1"));
        PutUtf8(out, QStringLiteral("abc"));
    });
}

inline QByteArray ContactInfoDatagram(const QString& call = QStringLiteral("YY2ZZ"),
                                      const QString& timestamp = QStringLiteral("2024-01-15 12:36:56")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<contactinfo>\n"
               "\t<app>N1MM</app>\n\t<contestname>DX</contestname>\n\t<contestnr>7</contestnr>\n"
               "\t<timestamp>%2</timestamp>\n\t<mycall>XX1DX</mycall>\n\t<band>432</band>\n"
               "\t<rxfreq>43217400</rxfreq>\n\t<txfreq>43217400</txfreq>\n\t<operator>XX1DX</operator>\n"
               "\t<mode>CW</mode>\n\t<call>%1</call>\n\t<countryprefix>YY</countryprefix>\n"
               "\t<snt>599</snt>\n\t<sntnr>1</sntnr>\n\t<rcv>579</rcv>\n\t<rcvnr>0</rcvnr>\n"
               "\t<gridsquare>ko02</gridsquare>\n\t<comment>EME</comment>\n\t<ID>a1b2c3</ID>\n"
               "</contactinfo>")
        .arg(call, timestamp)
        .toUtf8();
}

// N1MM Logger+'s edit of a logged contact: the edited contact, the call before the edit and the
// logger's id of the contact.
inline QByteArray ContactReplaceDatagram(const QString& call, const QString& oldCall,
                                         const QString& id = QStringLiteral("0123456789abcdef0123456789abcdef")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<contactreplace>\n"
               "\t<app>N1MM</app>\n\t<timestamp>2024-01-15 12:36:56</timestamp>\n\t<mycall>XX1DX</mycall>\n"
               "\t<band>432</band>\n\t<rxfreq>43217400</rxfreq>\n\t<txfreq>43217400</txfreq>\n"
               "\t<mode>CW</mode>\n\t<call>%1</call>\n\t<snt>599</snt>\n\t<rcv>579</rcv>\n"
               "\t<oldcall>%2</oldcall>\n\t<ID>%3</ID>\n</contactreplace>")
        .arg(call, oldCall, id)
        .toUtf8();
}

// N1MM Logger+'s delete of a logged contact.
inline QByteArray ContactDeleteDatagram(const QString& call,
                                        const QString& id = QStringLiteral("0123456789abcdef0123456789abcdef")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<contactdelete>\n"
               "\t<app>N1MM</app>\n\t<timestamp>2024-01-15 12:36:56</timestamp>\n\t<call>%1</call>\n"
               "\t<band>432</band>\n\t<ID>%2</ID>\n</contactdelete>")
        .arg(call, id)
        .toUtf8();
}

// Sends datagrams to 127.0.0.1 (or a group through the loopback interface, never leaving this
// computer: time to live 0).
class Sender {
public:
    bool SendTo(const QByteArray& datagram, quint16 port, const QHostAddress& to = QHostAddress::LocalHost) {
        if (to.isMulticast()) {
            socket_.bind(QHostAddress(QHostAddress::LocalHost), 0);
            socket_.setSocketOption(QAbstractSocket::MulticastTtlOption, 0);
            socket_.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
            socket_.setMulticastInterface(LoopbackInterface());
        }
        return socket_.writeDatagram(datagram, to, port) == datagram.size();
    }
    static QNetworkInterface LoopbackInterface() {
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces())
            if (iface.flags().testFlag(QNetworkInterface::IsLoopBack)) return iface;
        return {};
    }

private:
    QUdpSocket socket_;
};

// A loopback UDP port that nothing holds at the moment.
inline quint16 FreeUdpPort() {
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0)) return 0;
    return probe.localPort();
}

}  // namespace contactsender
