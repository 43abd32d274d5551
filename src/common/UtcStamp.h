#pragma once

#include <QDateTime>
#include <QString>

namespace vakto {

enum class UtcForm {
    DateTime,  // "2024-01-15 1234"
    Date,      // "2024-01-15"
    Time,      // "1234"
    MonthDay,  // "0115"
    Year,      // "2024"
};

// The current UTC time of the program's clock (ProgramClock) as text; the clock is read at each
// call.
QString UtcStamp(UtcForm form);
// The same clock's time.
QDateTime UtcNow();
QString UtcStampAt(const QDateTime& utc, UtcForm form);

// The program's four-part version, "1.0.0.0": the running program file's fixed file version
// where the file carries one (Windows), else the version it was built as.
QString VersionText();
// Root address of the web site, without a trailing slash.
QString WebSiteBase();

}  // namespace vakto
