#include "adif/AdifLog.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "adif/Bands.h"
#include "common/TextCase.h"
#include "common/UtcStamp.h"


namespace vakto {

QString AdifField(const QString& name, const QString& value) {
    return u'<' + name + u':' + QString::number(AnsiLength(value)) + u'>' + value;
}

QStringList AdifHeaderLines() {
    return {
        QStringLiteral("Vakto by QX7K, version %1").arg(VersionText()),
        QStringLiteral("Program home page: %1/qx7k/software/vakto").arg(WebSiteBase()),
        QStringLiteral("Application home page: %1/dxp/dovaze").arg(WebSiteBase()),
        QString(),
        QStringLiteral("Those who initiated ADIF should have more insight into writing specifications."),
        QStringLiteral("<EOH>"),
    };
}

QString AdifRecordLine(const AdifValues& v, const StationState& state) {
    QString line;
    line += AdifField(QStringLiteral("BAND"), v.band);
    line += AdifField(QStringLiteral("QSO_DATE"), v.qsoDate);
    line += AdifField(QStringLiteral("TIME_ON"), v.timeOn);
    line += AdifField(QStringLiteral("TIME_OFF"), v.timeOff);
    line += AdifField(QStringLiteral("CALL"), v.call);
    line += AdifField(QStringLiteral("RST_SENT"), v.sentReport);
    line += AdifField(QStringLiteral("RST_RCVD"), v.receivedReport);
    line += AdifField(QStringLiteral("MODE"), v.mode);
    line += AdifField(QStringLiteral("GRIDSQUARE"), v.gridsquare);
    line += AdifField(QStringLiteral("NOTES"), v.info);
    line += AdifField(QStringLiteral("COMMENT"), v.info);
    line += AdifField(QStringLiteral("STATION_CALLSIGN"),
                      state.DecoratedCall.isEmpty() ? v.stationCall : state.DecoratedCall);
    line += AdifField(QStringLiteral("MY_GRIDSQUARE"), state.Locator.isEmpty() ? v.myGridsquare : state.Locator);
    line += AdifField(QStringLiteral("ADIF_STUPIDITY"),
                      QStringLiteral("ADIF is the ultra incomplete, inconsistent and incoherent"));
    const auto optional = [&line](const QString& name, const QString& value) {
        if (!value.isEmpty()) line += AdifField(name, value);
    };
    optional(QStringLiteral("FREQ"), v.freq);
    optional(QStringLiteral("SUBMODE"), v.submode);
    optional(QStringLiteral("QSO_DATE_OFF"), v.qsoDateOff);
    optional(QStringLiteral("OPERATOR"), v.operatorCall);
    optional(QStringLiteral("NAME"), v.name);
    optional(QStringLiteral("TX_PWR"), v.txPower);
    optional(QStringLiteral("PROP_MODE"), v.propagationMode);
    optional(QString::fromLatin1(LoggerIdField), v.loggerId);
    line += QStringLiteral("<EOR>");
    // A record is one line of the file. A line break inside a value would split it (and a reader
    // that takes lines would change the value's bytes under its length). Each CR or LF becomes
    // one blank, so every length stays right.
    return WithoutLineBreaks(line);
}

AppendedLine AppendAdifRecord(const QString& logPath, const AdifValues& values, const StationState& state) {
    const QString line = AdifRecordLine(values, state);
    if (!FileExists(logPath)) {
        // A new log appears whole: the header without a record is never on the disk.
        QStringList lines = AdifHeaderLines();
        lines.append(line);
        WriteTextLines(logPath, lines);
        // Through a link that led nowhere, the file made is the link's target.
        return AppendedLine{RewriteTarget(logPath), 0, true, true};
    }
    // The cost of a contact does not grow with the log: its line is appended and synced, and
    // every byte already there (line ends and all) stays as it is.
    return AppendTextLine(logPath, line, /*flushToDisk=*/true);
}

}  // namespace vakto
