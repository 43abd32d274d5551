#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

// The duplicate memory across a restart: what the ADIF log's last records say was posted.
namespace vakto {

// At most this many of the log's last records are looked at.
inline constexpr int RecentRecordsLimit = 10000;

// The duplicate keys (ContactKey: call, date, start HHMM, band) of the contacts in the ADIF log
// at logPath that started in the day before nowUtc (or later), among its last maxRecords
// records: the fewer of the two. The log is read from its end backwards, piece by piece, and
// only as far as needed: the reading stops after maxRecords records, after a piece whose dated
// records all started before that day, at the header, or where no record ends within a
// megabyte (what comes before is no log Vakto can read). Records that are no contact (no call,
// date or start) count towards maxRecords but give no key. No log: no keys. Throws VaktoError
// when the log cannot be read.
QSet<QString> RecentContactKeys(const QString& logPath, const QDateTime& nowUtc,
                                int maxRecords = RecentRecordsLimit);

}  // namespace vakto
