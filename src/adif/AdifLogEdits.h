#pragma once

#include "common/StationState.h"
#include "adif/AdifLog.h"

#include <QHash>
#include <QString>

#include <optional>

// A logging program's edit or deletion of a contact carried into the ADIF log: the contact's
// record is found again and replaced or cut out. These are the only changes to the log that
// rewrite it; every byte but the record's stays as it was.
namespace vakto {

// What tells one contact's record from another's.
struct ContactIdentity {
    QString loggerId;  // the logging program's id of the contact; empty when there is none
    QString call;
    QString date;      // YYYYMMDD
    QString timeOn;    // HHMM or HHMMSS; the hours and minutes count
    QString band;      // ADIF band name
};

// The identity of a record (its fields by upper-case name, as ReadAdifRecords gives them).
ContactIdentity IdentityOfRecord(const QHash<QString, QString>& record);

// The match rule. When both carry a logger id, the ids decide (compared without case): the
// logger's edit may have changed everything else. Otherwise (a record written before ids were
// kept, a contact typed in Vakto, a logger that sends none) call, date, start hours and minutes
// and band must all be equal (call and band compared without case), and none of call, date and
// start may be empty.
bool IsSameContact(const ContactIdentity& record, const ContactIdentity& wanted);

// True when the values that a posted log line shows as the contact's (call, band, mode or
// submode) differ between the old record and the edited values (compared without case): the
// edit is then worth a new line.
bool CallBandOrModeChanged(const QHash<QString, QString>& oldRecord, const AdifValues& edited);

// The fields (by upper-case name) of the log's last record that IsSameContact finds; none when
// there is no such record or no log. Reads the whole log. Throws VaktoError when it cannot be
// read.
std::optional<QHash<QString, QString>> FindAdifRecord(const QString& logPath, const ContactIdentity& wanted);
// Replaces that record with the record of values (as AppendAdifRecord would write it), keeping
// every other byte of the file, its line ends included; the file is replaced in one step and
// synced. Gives the old record's fields, or none (and the file untouched) when there is no such
// record. Throws VaktoError when the log cannot be read or written; it is then as it was.
std::optional<QHash<QString, QString>> ReplaceAdifRecord(const QString& logPath, const ContactIdentity& wanted,
                                                         const AdifValues& values, const StationState& state);
// Cuts that record out of the log, with its line end when it had a line of its own; otherwise
// like ReplaceAdifRecord.
std::optional<QHash<QString, QString>> DeleteAdifRecord(const QString& logPath, const ContactIdentity& wanted);

}  // namespace vakto
