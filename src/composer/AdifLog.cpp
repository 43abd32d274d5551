#include "composer/AdifLog.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/UtcStamp.h"

#include <array>

namespace vakto {

QString AdifField(const QString& name, const QString& value) {
    return u'<' + name + u':' + QString::number(AnsiLength(value)) + u'>' + value;
}

QString AdifBandName(int index) {
    static const std::array<const char*, 13> names = {
        "6M", "4M", "2M", "1.25M", "70CM", "33CM", "23CM", "13CM", "9CM", "6CM", "3CM", "1.25CM", "6MM"};
    if (index < 0 || index >= static_cast<int>(names.size())) return {};
    return QString::fromLatin1(names[static_cast<std::size_t>(index)]);
}

QStringList AdifHeaderLines() {
    return {
        QStringLiteral("Vakto by QX7K, version ") + VersionText(),
        QStringLiteral("Program home page: ") + WebSiteBase() + QStringLiteral("/qx7k/software/vakto"),
        QStringLiteral("Application home page: ") + WebSiteBase() + QStringLiteral("/dxp/dovaze"),
        QString(),
        QStringLiteral("Those who initiated ADIF should have more insight into writing specifications."),
        QStringLiteral("<EOH>"),
    };
}

QString AdifRecordLine(const QString& year, const QString& text, const LogFields& fields,
                       const StationState& state) {
    QString line;
    line += AdifField(QStringLiteral("BAND"), AdifBandName(fields.bandIndex));
    line += AdifField(QStringLiteral("QSO_DATE"), year + text);
    line += AdifField(QStringLiteral("TIME_ON"), fields.utcStart);
    line += AdifField(QStringLiteral("TIME_OFF"), fields.utcStop);
    line += AdifField(QStringLiteral("CALL"), fields.callsign);
    line += AdifField(QStringLiteral("RST_SENT"), fields.sentReport);
    line += AdifField(QStringLiteral("RST_RCVD"), fields.receivedReport);
    line += AdifField(QStringLiteral("MODE"), fields.mode);
    line += AdifField(QStringLiteral("GRIDSQUARE"), fields.locator);
    line += AdifField(QStringLiteral("NOTES"), fields.qsoInfo);
    line += AdifField(QStringLiteral("COMMENT"), fields.qsoInfo);
    line += AdifField(QStringLiteral("STATION_CALLSIGN"), state.DecoratedCall);
    line += AdifField(QStringLiteral("MY_GRIDSQUARE"), state.Locator);
    line += AdifField(QStringLiteral("ADIF_STUPIDITY"),
                      QStringLiteral("ADIF is the ultra incomplete, inconsistent and incoherent"));
    line += QStringLiteral("<EOR>");
    // A record is one line of the file. A line break inside a value would split it, and the next
    // rewrite (which ends every line with CR LF) would change the value's bytes under its length.
    // Each CR or LF becomes one blank, so every length stays right.
    return WithoutLineBreaks(line);
}

void AppendAdifRecord(const QString& text, const LogFields& fields, const StationState& state) {
    // Everything is read and built before the file is touched; WriteTextLines replaces it in one
    // step, so a failure leaves the old file as it was.
    QStringList lines = FileExists(AdifLogFile) ? ReadTextLines(AdifLogFile) : AdifHeaderLines();
    lines.append(AdifRecordLine(UtcStamp(UtcForm::Year), text, fields, state));
    WriteTextLines(AdifLogFile, lines);
}

}  // namespace vakto
