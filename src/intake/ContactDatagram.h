#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The contact announcements of the station's logging programs, read from one UDP datagram:
// WSJT-X, JTDX and MSHV ("QSO Logged", type 5, and "Logged ADIF", type 12, schema 2 and 3) and
// N1MM Logger+ (<contactinfo>, and its edits <contactreplace> and <contactdelete>). Pure
// functions over bytes: no sockets, no files.
namespace vakto {

// One logged contact as another program announced it. Times are UTC, to the whole second.
// Everything but the call, the start and the band may be empty: programs send what they have.
struct LoggedContact {
    QString call;
    QDate date;      // date of the start
    QTime timeOn;
    QTime timeOff;   // invalid when the program gave none
    QDate dateOff;   // date of the end; invalid when the program gave none
    QString band;    // ADIF band name, upper case; empty when neither band nor frequency is known
    quint64 frequencyHz = 0;
    QString mode;     // ADIF 3 MODE, upper case: the family of a submode ("MFSK" for FT4)
    QString submode;  // ADIF 3 SUBMODE, upper case ("FT4", "USB"); empty for a mode of its own
    QString sentReport;
    QString receivedReport;
    QString locator;
    QString comment;
    QString name;            // the other station's operator's name
    QString txPower;         // as the program gave it (TX_PWR)
    QString propagationMode; // ADIF PROP_MODE, upper case ("MS", "EME")
    QString stationCall;     // the station's own call as the program knows it, upper case
    QString stationGrid;     // the station's own locator, upper case
    QString operatorCall;    // who operated, upper case
    QString loggerId;        // the logging program's own id of the contact (N1MM's ID); empty when none
};

enum class DatagramKind {
    Contact,          // a logged contact
    ContactReplaced,  // a logged contact edited in the logger: contact is the edited one
    ContactDeleted,   // a logged contact deleted in the logger: contact holds what identifies it
    Ignored,          // a well-formed message Vakto does not take (heartbeat, status, decode, spots...)
    Malformed,        // not a message of any of the programs, or one that does not parse
};

struct DatagramReading {
    DatagramKind kind = DatagramKind::Malformed;
    // Set for Contact, ContactReplaced and ContactDeleted; always with a call, a valid date and a
    // valid start time. A deleted contact carries its call, start, band and logger id only.
    std::optional<LoggedContact> contact;
    QString oldCall;  // ContactReplaced: the call before the edit (the contact's call when not given)
    QString reason;   // why a datagram was ignored or dropped
};

inline constexpr quint32 WsjtxMagic = 0xadbccbda;

// Reads one datagram. Never throws; any content and any size gives one of the three kinds.
DatagramReading ReadContactDatagram(QByteArrayView datagram);
// The contact of one ADIF record (its fields by upper-case name): a call, a valid date and a
// start time are needed, else none.
std::optional<LoggedContact> ContactOfAdifRecord(const QHash<QString, QString>& record);
// The same for ADIF bytes from another program: the field lengths count bytes; the values are
// UTF-8 when the whole text is valid UTF-8, else Latin-1 (what WSJT-X 2.6 sends in type 12).
std::optional<LoggedContact> ContactOfAdifBytes(QByteArrayView adif);

}  // namespace vakto
