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

// DXLog.net's own form of a logged contact, as DXLog.net 2.6.37 writes it: <logger>, <guid>,
// <stationid>, no <gridsquare> (the VHF locator received is exch2), <newqso> True for a new
// contact and False for an edit (the same guid); X-QSO marking sets xqso and invalid.
struct DXLogQso {
    QString call = QStringLiteral("DL1ABC");
    QString timestamp = QStringLiteral("2026-12-05 14:22:31");
    QString band = QStringLiteral("144");
    QString freq = QStringLiteral("14430000");  // tens of Hz
    QString mode = QStringLiteral("SSB");
    QString exch1 = QStringLiteral("017");
    QString exch2 = QStringLiteral("JO62QM");
    QString guid = QStringLiteral("6f1c2e9a4b7d4e2f9a0b1c2d3e4f5a6b");
    bool newQso = true;
    bool xqso = false;
};

inline QByteArray DXLogDatagram(const DXLogQso& q) {
    const QString f = q.xqso ? QStringLiteral("True") : QStringLiteral("False");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<contactinfo>\r\n"
               "  <logger>DXLog.net v2.6.37</logger>\r\n  <contestname>VHFREG1</contestname>\r\n"
               "  <contestnr>3</contestnr>\r\n  <stationid>RUN</stationid>\r\n  <qsoid>17</qsoid>\r\n"
               "  <nr>17</nr>\r\n  <timestamp>%2</timestamp>\r\n  <mycall>XX1DX</mycall>\r\n"
               "  <band>%3</band>\r\n  <rxfreq>%4</rxfreq>\r\n  <txfreq>%4</txfreq>\r\n"
               "  <operator>XX1DX</operator>\r\n  <mode>%5</mode>\r\n  <call>%1</call>\r\n"
               "  <snt>59</snt>\r\n  <rcv>59</rcv>\r\n  <exch1>%6</exch1>\r\n  <exch2>%7</exch2>\r\n"
               "  <exch3></exch3>\r\n  <exch4></exch4>\r\n  <xqso>%8</xqso>\r\n  <invalid>%8</invalid>\r\n"
               "  <duplicate>False</duplicate>\r\n  <mult1>JO62</mult1>\r\n  <mult2></mult2>\r\n"
               "  <mult3></mult3>\r\n  <points>%9</points>\r\n  <azimuth>245</azimuth>\r\n"
               "  <distance>412</distance>\r\n  <stationqso>False</stationqso>\r\n"
               "  <newqso>%10</newqso>\r\n  <guid>%11</guid>\r\n</contactinfo>\r\n")
        .arg(q.call, q.timestamp, q.band, q.freq, q.mode, q.exch1, q.exch2, f,
             q.xqso ? QStringLiteral("0") : QStringLiteral("412"), q.newQso ? QStringLiteral("True") : QStringLiteral("False"),
             q.guid)
        .toUtf8();
}

// DXLog.net in N1MM's form ("Use N1MM QSO format"): <app>N1MM</app>, <ID>, <StationName>, the band
// with the Windows locale's decimal separator, and a line break inside <CabrilloString>.
inline QByteArray DXLogN1mmFormDatagram(const QString& call, const QString& band, const QString& freq) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<contactinfo>\r\n"
               "  <app>N1MM</app>\r\n  <contestname>DX</contestname>\r\n  <StationName>RUN</StationName>\r\n"
               "  <timestamp>2026-12-05 14:25:02</timestamp>\r\n  <mycall>XX1DX</mycall>\r\n"
               "  <band>%2</band>\r\n  <rxfreq>%3</rxfreq>\r\n  <txfreq>%3</txfreq>\r\n"
               "  <operator>XX1DX</operator>\r\n  <mode>CW</mode>\r\n  <call>%1</call>\r\n"
               "  <snt>599</snt>\r\n  <rcv>599</rcv>\r\n  <gridsquare></gridsquare>\r\n"
               "  <CabrilloString>QSO:  1836 CW 2026-12-05 1425 XX1DX 599 %1\r\n599</CabrilloString>\r\n"
               "  <ID>0a1b2c3d4e5f60718293a4b5c6d7e8f9</ID>\r\n</contactinfo>\r\n")
        .arg(call, band, freq)
        .toUtf8();
}

// Win-Test's frames, written as Win-Test writes them: the type, ": ", the fields (text in double
// quotes with \" and octal escapes of the bytes above 127, numbers bare), the checksum byte and,
// when nul, a NUL.
inline QByteArray WinTestText(const QByteArray& text) {
    QByteArray out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u > 127) {
            out += '\\';
            out += QByteArray::number(u, 8);
        } else {
            out += c;
        }
    }
    return out + '"';
}

inline QByteArray WinTestFrameOf(const QByteArray& text, bool nul = true) {
    unsigned sum = 0;
    for (const char c : text) sum += static_cast<unsigned char>(c);
    QByteArray out = text;
    out += static_cast<char>((sum | 0x80u) & 0xffu);
    if (nul) out += '\0';
    return out;
}

// A contact in the ADDQSO order; the defaults are the published example that other listeners test with
// (2025-11-03 20:38:17 UTC, 144.000 MHz, CW, band 12).
struct WinTestQso {
    QByteArray station = "STN1";
    qint64 time = 1762202297;
    qint64 freq = 1440000;  // units of 100 Hz
    int mode = 0;
    int band = 12;
    qint64 uniqueId = 2;
    qint64 serial = 2;
    QByteArray call = "DM2RN";
    QByteArray sent = "599";
    QByteArray received = "599001";
    QByteArray grid = "JO51UM";
    QByteArray operatorCall = "";
    qint64 logId = 44510;
};

inline QByteArray WinTestQsoFields(const WinTestQso& q) {
    const auto n = [](qint64 v) { return QByteArray::number(v); };
    return WinTestText(q.station) + ' ' + n(q.time) + ' ' + n(q.freq) + ' ' + n(q.mode) + ' ' + n(q.band) +
           " 0 0 0 " + n(q.uniqueId) + ' ' + n(q.serial) + ' ' + WinTestText(q.call) + ' ' + WinTestText(q.sent) +
           ' ' + WinTestText(q.received) + ' ' + WinTestText(q.grid) + " \"\" \"\" 0 \"\" \"\" " +
           WinTestText(q.operatorCall) + ' ' + n(q.logId);
}

// ADDQSO from a station to all (to empty) or, as a reply of the log synchronisation, to one.
inline QByteArray WinTestAddQso(const WinTestQso& q, const QByteArray& to = "", bool nul = true) {
    return WinTestFrameOf("ADDQSO: " + WinTestText(q.station) + ' ' + WinTestText(to) + ' ' + WinTestQsoFields(q), nul);
}

// UPDQSO: the old contact's time, frequency, mode, call and station name, then the new contact.
inline QByteArray WinTestUpdQso(const WinTestQso& old, const WinTestQso& edited, bool nul = true) {
    const auto n = [](qint64 v) { return QByteArray::number(v); };
    return WinTestFrameOf("UPDQSO: " + WinTestText(edited.station) + " \"\" " + n(old.time) + ' ' + n(old.freq) + ' ' +
                            n(old.mode) + ' ' + WinTestText(old.call) + ' ' + WinTestText(old.station) + ' ' +
                            WinTestQsoFields(edited),
                        nul);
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
