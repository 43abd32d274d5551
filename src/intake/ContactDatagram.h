#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

// The contact announcements of the station's logging programs, read from one UDP datagram:
// WSJT-X, JTDX and MSHV ("QSO Logged", type 5, and "Logged ADIF", type 12, schema 2 and 3),
// N1MM Logger+ (<contactinfo>, and its edits <contactreplace> and <contactdelete>), DXLog.net
// (its own <contactinfo>, edits included, and N1MM's form) and Win-Test (ADDQSO and UPDQSO
// frames, see WinTestContact.h). Pure functions over bytes: no sockets, no files.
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

// The program whose form a datagram has.
enum class ContactLogger {
    None,         // not a contact
    DigitalMode,  // WSJT-X, JTDX or MSHV
    N1mm,         // N1MM Logger+'s XML (also what DXLog.net sends in N1MM's form)
    DXLog,        // DXLog.net's own XML
    WinTest,      // a Win-Test frame
};

struct DatagramReading {
    DatagramKind kind = DatagramKind::Malformed;
    ContactLogger logger = ContactLogger::None;
    // Set for Contact, ContactReplaced and ContactDeleted; always with a call, a valid date and a
    // valid start time. A deleted contact carries its call, start, band and logger id only.
    std::optional<LoggedContact> contact;
    QString oldCall;  // ContactReplaced: the call before the edit (the contact's call when not given)
    QString reason;   // why a datagram was ignored or dropped
    // Win-Test: a logged contact sent to one station (a reply of the log synchronisation), not
    // announced as new: it is most likely one that was heard before.
    bool resent = false;
};

inline constexpr quint32 WsjtxMagic = 0xadbccbda;

// Reads one datagram of any of the programs. Never throws; any content and any size gives one of
// the kinds.
DatagramReading ReadContactDatagram(QByteArrayView datagram);
// A value from another program: control characters become blanks, and the ends are trimmed.
QString CleanLoggerText(const QString& value);
// A call or a locator from another program: cleaned, the letters a to z in upper case.
QString CleanLoggerCall(const QString& value);
// A Maidenhead locator of four or six characters: two letters A to R, two digits, and optionally
// two letters A to X, in either case.
bool IsMaidenheadLocator(QStringView text);
// The contact of one ADIF record (its fields by upper-case name): a call, a valid date and a
// start time are needed, else none.
std::optional<LoggedContact> ContactOfAdifRecord(const QHash<QString, QString>& record);
// The same for ADIF bytes from another program: the field lengths count bytes; the values are
// UTF-8 when the whole text is valid UTF-8, else Latin-1 (what WSJT-X 2.6 sends in type 12).
std::optional<LoggedContact> ContactOfAdifBytes(QByteArrayView adif);

}  // namespace vakto
