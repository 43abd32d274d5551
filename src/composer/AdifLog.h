#pragma once

#include "common/StationState.h"
#include "composer/TextRules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vakto {

// "<" name ":" length ">" value; the length counts the value's bytes in Windows-1252.
QString AdifField(const QString& name, const QString& value);
// ADIF band name for an index of the band list ("2M" for 2); empty outside the list.
QString AdifBandName(int index);
// The items of the band list of the log fields, in their order ("50 MHz" ... "47 GHz").
QStringList BandListItems();
// Index in the band list of an ADIF band name in upper case ("2M" gives 2); -1 when the list
// has no item for it.
int BandListIndex(const QString& adifBand);
// ADIF band name, upper case, of a frequency in Hz ("2M" for 144300000); empty outside every band.
QString AdifBandOfFrequency(quint64 hz);
// An ADIF band name in any case, upper-cased when it is one ("2m" gives "2M"), else empty.
QString KnownAdifBand(const QString& name);
// A frequency in Hz as ADIF's FREQ value in MHz ("144.174", "50"); empty for 0.
QString AdifMegahertz(quint64 hz);
// A decimal text in MHz ("144.174", "1296") in Hz; 0 when it is not such a number.
quint64 HertzOfMegahertzText(QStringView text);

// The values of one record. FREQ and SUBMODE are written only when not empty.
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
};
// The record of a contact sent in the log-fields style.
AdifValues AdifValuesOfFields(const QString& year, const QString& text, const LogFields& fields);

// The records of an ADIF text (the header up to <EOH> is skipped): field names upper-cased,
// values as they stand. A field whose length runs past the end of the text ends the reading;
// the record it belongs to is left out.
QList<QHash<QString, QString>> ReadAdifRecords(QStringView text);

// The six header lines of a new log.
QStringList AdifHeaderLines();
// The fourteen fields, FREQ and SUBMODE when the contact has them, and "<EOR>".
QString AdifRecordLine(const AdifValues& values, const StationState& state);
// The record of a contact sent in the log-fields style; year is the UTC year at the moment of
// sending.
QString AdifRecordLine(const QString& year, const QString& text, const LogFields& fields,
                       const StationState& state);
// Appends one record to the ADIF log at logPath (the journal's "VaktoLog.adi"), replacing the
// file atomically; a new file starts with the header. Throws VaktoError with the system's
// message on failure.
void AppendAdifRecord(const QString& logPath, const AdifValues& values, const StationState& state);
void AppendAdifRecord(const QString& logPath, const QString& text, const LogFields& fields,
                      const StationState& state);

}  // namespace vakto
