#pragma once

#include "composer/AdifLog.h"
#include "composer/ContactDatagram.h"
#include "composer/TextRules.h"

// A contact logged by another program, turned into what the operator would have typed in the
// log-fields style: the input line (month and day) and the log fields.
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

}  // namespace vakto
