#pragma once

#include "common/StationState.h"
#include "common/TextFile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vakto {

// "<" name ":" length ">" value; the length counts the value's bytes in Windows-1252.
QString AdifField(const QString& name, const QString& value);
// The values of one record. FREQ, SUBMODE and the fields after them are written only when not
// empty; a typed contact has none of them.
struct AdifValues {
    QString band;
    QString qsoDate;  // YYYYMMDD
    QString timeOn;
    QString timeOff;
    QString call;
    QString sentReport;
    QString receivedReport;
    QString mode;
    QString gridsquare;
    QString info;  // NOTES and COMMENT
    QString freq;  // MHz
    QString submode;
    // A contact announced by a logging program may also carry these.
    QString stationCall;     // STATION_CALLSIGN when the station information gives none
    QString myGridsquare;    // MY_GRIDSQUARE when the station information gives none
    QString qsoDateOff;      // YYYYMMDD, set only when the contact ends on another day
    QString operatorCall;    // OPERATOR
    QString name;            // NAME
    QString txPower;         // TX_PWR
    QString propagationMode; // PROP_MODE
    QString loggerId;        // the logging program's id of the contact, APP_VAKTO_LOGGER_ID
};
// The application field that keeps the logging program's id of a contact in its record, so that
// the logger's edit or deletion finds the record again.
inline constexpr char LoggerIdField[] = "APP_VAKTO_LOGGER_ID";

// The six header lines of a new log.
QStringList AdifHeaderLines();
// The fourteen fields, then those of FREQ, SUBMODE, QSO_DATE_OFF, OPERATOR, NAME, TX_PWR,
// PROP_MODE and APP_VAKTO_LOGGER_ID that the contact has, and "<EOR>". STATION_CALLSIGN and
// MY_GRIDSQUARE are the station information's (state.DecoratedCall, state.Locator), or the
// contact's own where that is empty.
QString AdifRecordLine(const AdifValues& values, const StationState& state);
// Adds one record to the ADIF log at logPath (the journal's "VaktoLog.adi"). A log that does not
// exist is created holding the header and the record, in one step (it appears whole or not at
// all). An existing one, however long, only gets the record's line appended (CR LF first when
// its last line has no line break) and synced: nothing of it is read but its last byte, and no
// byte of it changes. An existing empty file gets no header. A failed append is taken out again.
// Returns what was added, so that a post that fails after it can take the record back (a new log
// is then removed again). Throws VaktoError with the system's message on failure.
AppendedLine AppendAdifRecord(const QString& logPath, const AdifValues& values, const StationState& state);

}  // namespace vakto
