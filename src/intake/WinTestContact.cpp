#include "intake/WinTestContact.h"

#include "adif/AdifModes.h"
#include "adif/Bands.h"
#include "common/AnsiText.h"
#include "intake/WinTestFrame.h"

#include <QDateTime>

namespace vakto {
namespace {

DatagramReading Reading(DatagramKind kind, const QString& reason) {
    DatagramReading r;
    r.kind = kind;
    r.reason = reason;
    return r;
}

// A bare whole number (Win-Test writes numbers without quotes); none for anything else.
std::optional<qint64> Number(const WinTestField& field) {
    if (field.quoted || field.bytes.isEmpty() || field.bytes.size() > 18) return std::nullopt;
    qint64 value = 0;
    qsizetype i = field.bytes.startsWith('-') ? 1 : 0;
    if (i == field.bytes.size()) return std::nullopt;
    for (; i < field.bytes.size(); ++i) {
        const char c = field.bytes[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return field.bytes.startsWith('-') ? -value : value;
}

// A quoted field's text (Windows-1252).
std::optional<QString> Text(const WinTestField& field) {
    if (!field.quoted) return std::nullopt;
    return FromAnsi(field.bytes);
}

// The contact of the 21 fields of one ADDQSO from first on.
std::optional<LoggedContact> ContactOfFields(const QList<WinTestField>& f, qsizetype first, QString* why) {
    const auto at = [&](int i) -> const WinTestField& { return f[first + i]; };
    const std::optional<qint64> time = Number(at(1)), freq = Number(at(2)), mode = Number(at(3)),
                                band = Number(at(4)), uniqueId = Number(at(8)), logId = Number(at(20));
    const std::optional<QString> call = Text(at(10)), sent = Text(at(11)), received = Text(at(12)),
                                 grid = Text(at(13)), op = Text(at(19));
    if (!at(0).quoted || !time || !freq || !mode || !band || !uniqueId || !logId || !call || !sent || !received ||
        !grid || !op) {
        *why = QStringLiteral("Win-Test contact whose fields are not in their order");
        return std::nullopt;
    }
    if (at(0).bytes.size() > 32) {
        *why = QStringLiteral("Win-Test contact with a station name of more than 32 bytes");
        return std::nullopt;
    }
    LoggedContact c;
    c.call = CleanLoggerCall(*call);
    if (c.call.isEmpty()) {
        *why = QStringLiteral("Win-Test contact without a call");
        return std::nullopt;
    }
    // Seconds since 1970, UTC; anything before 1980 or past 9999 is no contact's time.
    constexpr qint64 Earliest = 315532800;     // 1980-01-01
    constexpr qint64 Latest = 253402300799;    // 9999-12-31 23:59:59
    if (*time < Earliest || *time > Latest) {
        *why = QStringLiteral("Win-Test contact without a valid time");
        return std::nullopt;
    }
    const QDateTime start = QDateTime::fromSecsSinceEpoch(*time, Qt::UTC);
    c.date = start.date();
    c.timeOn = start.time();
    // Units of 100 Hz; the frequency says the band where it lies in one, else the band index.
    if (*freq > 0 && *freq <= 10000000000LL) c.frequencyHz = static_cast<quint64>(*freq) * 100;
    c.band = AdifBandOfFrequency(c.frequencyHz);
    if (c.band.isEmpty() && *band >= 0 && *band <= 1000) c.band = WinTestBand(static_cast<int>(*band));
    // 0 CW, 1 SSB; another value is a mode not known here, left empty rather than guessed.
    if (*mode == 0 || *mode == 1) {
        const AdifMode adifMode = AdifModeOf(*mode == 0 ? QStringLiteral("CW") : QStringLiteral("SSB"));
        c.mode = adifMode.mode;
        c.submode = adifMode.submode;
    }
    c.sentReport = CleanLoggerText(*sent);
    c.receivedReport = CleanLoggerText(*received);
    c.locator = CleanLoggerCall(*grid);
    c.operatorCall = CleanLoggerCall(*op);
    c.loggerId = WinTestContactId(at(0).bytes, at(20).bytes, at(8).bytes);
    return c;
}

}  // namespace

QString WinTestContactId(const QByteArray& stationName, const QByteArray& logId, const QByteArray& uniqueId) {
    QString id;
    for (char c : stationName) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || c == '-' || c == '_' ||
            c == '.')
            id += QLatin1Char(c);
        else
            id += QStringLiteral("%%1").arg(u, 2, 16, QLatin1Char('0')).toUpper();
    }
    return id + u'@' + QString::fromLatin1(logId) + u'#' + QString::fromLatin1(uniqueId);
}

QString WinTestBand(int index) {
    // 13 and 15 are presumably 222 and 902 MHz, but that is not confirmed: the frequency decides.
    switch (index) {
    case 10: return QStringLiteral("6M");
    case 11: return QStringLiteral("4M");
    case 12: return QStringLiteral("2M");
    case 14: return QStringLiteral("70CM");
    case 16: return QStringLiteral("23CM");
    case 17: return QStringLiteral("13CM");
    case 18: return QStringLiteral("9CM");
    case 19: return QStringLiteral("6CM");
    case 20: return QStringLiteral("3CM");
    case 21: return QStringLiteral("1.25CM");
    case 22: return QStringLiteral("6MM");
    case 23: return QStringLiteral("4MM");
    default: return {};
    }
}

DatagramReading ReadWinTestDatagram(QByteArrayView datagram) {
    QString why;
    const std::optional<WinTestFrame> frame = ReadWinTestFrame(datagram, &why);
    if (!frame) return Reading(DatagramKind::Malformed, why);
    const bool add = frame->type == "ADDQSO";
    const bool update = frame->type == "UPDQSO";
    if (!add && !update) return Reading(DatagramKind::Ignored, QStringLiteral("Win-Test %1").arg(QString::fromLatin1(frame->type)));
    // from and to, then the contact: an ADDQSO's from its start (fields a newer version may
    // append are not read), an UPDQSO's new contact at its end, after the old contact's values.
    const qsizetype fields = frame->fields.size();
    if (fields < 2 + WinTestContactFields)
        return Reading(DatagramKind::Malformed, QStringLiteral("%1 cut short").arg(QString::fromLatin1(frame->type)));
    const qsizetype first = add ? 2 : fields - WinTestContactFields;
    std::optional<LoggedContact> contact = ContactOfFields(frame->fields, first, &why);
    if (!contact) return Reading(DatagramKind::Malformed, why);
    DatagramReading reading;
    reading.kind = add ? DatagramKind::Contact : DatagramKind::ContactReplaced;
    reading.logger = ContactLogger::WinTest;
    reading.contact = std::move(contact);
    reading.oldCall = reading.contact->call;
    reading.resent = add && !frame->fields[1].bytes.isEmpty();
    return reading;
}

}  // namespace vakto
