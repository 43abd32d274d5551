#pragma once

#include "adif/AdifLog.h"
#include "adif/AdifLogEdits.h"
#include "common/TextFile.h"
#include "intake/ContactDatagram.h"
#include "station/TextRules.h"

// The contacts of the log: one the operator typed in the log fields, and one logged by another
// program, turned into what the operator would have typed in the log-fields style (the input
// line, month and day, and the log fields) and into its ADIF record.
namespace vakto {

struct TypedContact {
    QString text;  // the normalised input line: MMDD
    LogFields fields;
};

// The input line and the log fields: UTC start and stop as HHMM, the call and the locator upper
// case as their edits show them, the submode (else the mode) as the mode text, and as band the
// band list's item for the contact's band, or the ADIF band name when the list has none.
TypedContact ContactAsTyped(const LoggedContact& contact);
// The ADIF record of the contact: its own date, times, band and values, MODE and SUBMODE as
// ADIF 3 has them (MFSK and FT4), with FREQ, SUBMODE, QSO_DATE_OFF (when it ends on another
// day), OPERATOR, NAME, TX_PWR, PROP_MODE and the logger's id where it has them, and its station
// call and locator for a station information that gives none.
AdifValues ContactAdifValues(const LoggedContact& contact);
// What makes two announcements one contact: call, date, start time (HHMM) and band.
QString ContactKey(const LoggedContact& contact);
// A logged contact is complete: the line gets the C mark that the C/NC check looks for.
QString WithCompleteMark(const QString& line);
// The identity that a logger's edit or deletion of the contact looks for: its logger id, the call
// before the edit (the contact's call when oldCall is empty), its date, start and band.
ContactIdentity IdentityOfLoggedContact(const LoggedContact& contact, const QString& oldCall = QString());

// The record of a contact sent in the log-fields style: the band for the band list's selected
// item, the date from the year and the input line (month and day), the fields as they stand.
AdifValues AdifValuesOfFields(const QString& year, const QString& text, const LogFields& fields);
// Its record line; year is the UTC year at the moment of sending.
QString AdifRecordLine(const QString& year, const QString& text, const LogFields& fields, const StationState& state);
// Appends it to the ADIF log (see AppendAdifRecord), dated in the current UTC year.
AppendedLine AppendAdifRecord(const QString& logPath, const QString& text, const LogFields& fields,
                              const StationState& state);

}  // namespace vakto
