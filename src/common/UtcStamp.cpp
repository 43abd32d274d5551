#include "common/UtcStamp.h"

#include "BuildConfig.h"
#include "common/Clock.h"
#include "platform/Platform.h"

namespace vakto {
namespace {

QString Two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

QString UtcStampAt(const QDateTime& utcIn, UtcForm form) {
    const QDateTime utc = utcIn.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    const QString year = QString::number(d.year());
    switch (form) {
    case UtcForm::DateTime: return year + u'-' + Two(d.month()) + u'-' + Two(d.day()) + u' ' + Two(t.hour()) + Two(t.minute());
    case UtcForm::Date: return year + u'-' + Two(d.month()) + u'-' + Two(d.day());
    case UtcForm::Time: return Two(t.hour()) + Two(t.minute());
    case UtcForm::MonthDay: return Two(d.month()) + Two(d.day());
    case UtcForm::Year: return year;
    }
    return {};
}

QString UtcStamp(UtcForm form) { return UtcStampAt(UtcNow(), form); }

QDateTime UtcNow() { return ProgramClock().NowUtc(); }

QString VersionText() {
    // What the program file says of itself, where it says it (Windows' version resource); else
    // the version it was built as.
    unsigned parts[4] = {build::VersionMajor, build::VersionMinor, build::VersionPatch, build::VersionTweak};
    platform::ProgramFileVersion(parts);
    return QStringLiteral("%1.%2.%3.%4").arg(parts[0]).arg(parts[1]).arg(parts[2]).arg(parts[3]);
}

QString WebSiteBase() { return QString::fromUtf8(build::WebSiteBase); }

}  // namespace vakto
