#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The contact announcements of the station's logging programs, read from one UDP datagram:
// WSJT-X, JTDX and MSHV ("QSO Logged", type 5, and "Logged ADIF", type 12, schema 2 and 3) and
// N1MM Logger+ (<contactinfo>). Pure functions over bytes: no sockets, no files.
namespace vakto {

// One logged contact as another program announced it. Times are UTC.
struct LoggedContact {
    QString call;
    QDate date;      // date of the start
    QTime timeOn;
    QTime timeOff;   // invalid when the program gave none
    QString band;    // ADIF band name, upper case; empty when neither band nor frequency is known
    quint64 frequencyHz = 0;
    QString mode;
    QString submode;
    QString sentReport;
    QString receivedReport;
    QString locator;
    QString comment;
};

enum class DatagramKind {
    Contact,    // a logged contact
    Ignored,    // a well-formed message Vakto does not take (heartbeat, status, decode, spots...)
    Malformed,  // not a message of any of the programs, or one that does not parse
};

struct DatagramReading {
    DatagramKind kind = DatagramKind::Malformed;
    std::optional<LoggedContact> contact;  // set for DatagramKind::Contact
    QString reason;                        // why a datagram was ignored or dropped
};

inline constexpr quint32 WsjtxMagic = 0xadbccbda;

// Reads one datagram. Never throws; any content and any size gives one of the three kinds.
DatagramReading ReadContactDatagram(QByteArrayView datagram);
// The contact in an ADIF text (the first record that is a contact: call, date and start time).
std::optional<LoggedContact> ContactOfAdif(QStringView adif);

}  // namespace vakto
