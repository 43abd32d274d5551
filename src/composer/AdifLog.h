#pragma once

#include "common/StationState.h"
#include "composer/TextRules.h"

#include <QString>
#include <QStringList>

namespace vakto {

inline const QString AdifLogFile = QStringLiteral("VaktoLog.adi");

// "<" name ":" length ">" value; the length counts the value's bytes in Windows-1252.
QString AdifField(const QString& name, const QString& value);
// ADIF band name for an index of the band list ("2M" for 2); empty outside the list.
QString AdifBandName(int index);
// The six header lines of a new log.
QStringList AdifHeaderLines();
// The fourteen fields and "<EOR>"; year is the UTC year at the moment of sending.
QString AdifRecordLine(const QString& year, const QString& text, const LogFields& fields,
                       const StationState& state);
// Appends one record to VaktoLog.adi in the current directory, replacing the file atomically;
// a new file starts with the header. Throws VaktoError with the system's message on failure.
void AppendAdifRecord(const QString& text, const LogFields& fields, const StationState& state);

}  // namespace vakto
