#include "intake/ContactDatagram.h"

#include "intake/WinTestContact.h"
#include "intake/WinTestFrame.h"

#include "adif/Bands.h"
#include "adif/AdifBytes.h"
#include "adif/AdifLog.h"
#include "adif/AdifModes.h"
#include "common/TextCase.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

namespace vakto {
namespace {

QString Clean(const QString& value) { return CleanLoggerText(value); }

bool PlausibleDate(const QDate& date) {
    return date.isValid() && date.year() >= 1900 && date.year() <= 9999;
}

// Big-endian QDataStream fields as the digital-mode programs write them. Every read checks the
// bytes that are left first, so no length in the datagram can make it read past the end.
class StreamReader {
public:
    explicit StreamReader(QByteArrayView data) : data_(data) {}

    qsizetype Left() const { return data_.size() - pos_; }

    bool U8(quint8& out) {
        if (Left() < 1) return false;
        out = static_cast<quint8>(data_[pos_]);
        pos_ += 1;
        return true;
    }
    bool U32(quint32& out) {
        if (Left() < 4) return false;
        out = qFromBigEndian<quint32>(data_.data() + pos_);
        pos_ += 4;
        return true;
    }
    bool U64(quint64& out) {
        if (Left() < 8) return false;
        out = qFromBigEndian<quint64>(data_.data() + pos_);
        pos_ += 8;
        return true;
    }
    bool I32(qint32& out) {
        quint32 u = 0;
        if (!U32(u)) return false;
        out = static_cast<qint32>(u);
        return true;
    }
    bool I64(qint64& out) {
        quint64 u = 0;
        if (!U64(u)) return false;
        out = static_cast<qint64>(u);
        return true;
    }
    // quint32 byte count, then that many bytes (UTF-8 by the protocol); 0xffffffff is a null
    // string.
    bool Bytes(QByteArrayView& out) {
        quint32 n = 0;
        if (!U32(n)) return false;
        if (n == 0xffffffffu) {
            out = {};
            return true;
        }
        if (n > static_cast<quint64>(Left())) return false;
        out = data_.sliced(pos_, static_cast<qsizetype>(n));
        pos_ += static_cast<qsizetype>(n);
        return true;
    }
    bool Utf8(QString& out) {
        QByteArrayView bytes;
        if (!Bytes(bytes)) return false;
        out = QString::fromUtf8(bytes);
        return true;
    }
    // qint64 Julian day, quint32 milliseconds of the day, quint8 time spec (0 local, 1 UTC,
    // 2 offset with a qint32 of seconds following, 3 time zone: not taken). A date or time that
    // is not valid gives a null value; the field itself has been read.
    bool DateTime(QDateTime& out) {
        qint64 julianDay = 0;
        quint32 ms = 0;
        quint8 spec = 0;
        if (!I64(julianDay) || !U32(ms) || !U8(spec)) return false;
        qint32 offset = 0;
        if (spec == 2 && !I32(offset)) return false;
        if (spec > 2) return false;
        if (offset < -14 * 3600 || offset > 14 * 3600) return false;
        const QDate date = QDate::fromJulianDay(julianDay);
        if (!PlausibleDate(date) || ms >= 86400000u) {
            out = QDateTime();
            return true;
        }
        // To the whole second, as the ADIF text of the same contact has it.
        const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms / 1000 * 1000));
        if (spec == 1)
            out = QDateTime(date, time, Qt::UTC);
        else if (spec == 2)
            out = QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
        else
            out = QDateTime(date, time, Qt::LocalTime).toUTC();
        if (!out.isValid() || !PlausibleDate(out.date())) out = QDateTime();
        return true;
    }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
};

DatagramReading Dropped(const QString& reason) {
    DatagramReading r;
    r.kind = DatagramKind::Malformed;
    r.reason = reason;
    return r;
}

DatagramReading Ignored(const QString& reason) {
    DatagramReading r;
    r.kind = DatagramKind::Ignored;
    r.reason = reason;
    return r;
}

DatagramReading Taken(LoggedContact contact, DatagramKind kind = DatagramKind::Contact) {
    DatagramReading r;
    r.kind = kind;
    r.contact = std::move(contact);
    return r;
}

QString Call(const QString& value) { return CleanLoggerCall(value); }

// An ADIF PROP_MODE value: a short word of letters, digits and "_" ("MS", "EME", "F2"); empty
// for anything else.
QString PropagationMode(const QString& value) {
    const QString text = UpperCaseLetters(Clean(value));
    if (text.size() > 16) return {};
    for (QChar c : text)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_')) return {};
    return text;
}

// Type 5: date and time off, DX call, DX grid, Tx frequency, mode, reports, power, comments,
// name, date and time on, operator call, my call, my grid, exchange sent and received; newer
// versions append the propagation mode. Whatever follows that is not read.
DatagramReading ReadQsoLogged(StreamReader& in) {
    QDateTime timeOff, timeOn;
    QString call, grid, mode, sent, received, power, comments, name, operatorCall, myCall, myGrid,
        exchangeSent, exchangeReceived;
    quint64 frequency = 0;
    if (!in.DateTime(timeOff) || !in.Utf8(call) || !in.Utf8(grid) || !in.U64(frequency) ||
        !in.Utf8(mode) || !in.Utf8(sent) || !in.Utf8(received) || !in.Utf8(power) ||
        !in.Utf8(comments) || !in.Utf8(name) || !in.DateTime(timeOn) || !in.Utf8(operatorCall) ||
        !in.Utf8(myCall) || !in.Utf8(myGrid) || !in.Utf8(exchangeSent) ||
        !in.Utf8(exchangeReceived))
        return Dropped(QStringLiteral("QSO Logged cut short"));
    // The propagation mode, when it is there and is one.
    QString propagation;
    if (!in.Utf8(propagation)) propagation.clear();

    LoggedContact c;
    c.call = Call(call);
    if (c.call.isEmpty()) return Dropped(QStringLiteral("QSO Logged without a call"));
    const QDateTime start = timeOn.isValid() ? timeOn : timeOff;
    if (!start.isValid()) return Dropped(QStringLiteral("QSO Logged without a time"));
    c.date = start.date();
    c.timeOn = start.time();
    if (timeOff.isValid()) {
        c.timeOff = timeOff.time();
        c.dateOff = timeOff.date();
    }
    c.frequencyHz = frequency;
    c.band = AdifBandOfFrequency(frequency);
    const AdifMode adifMode = AdifModeOf(Clean(mode));
    c.mode = adifMode.mode;
    c.submode = adifMode.submode;
    c.sentReport = Clean(sent);
    c.receivedReport = Clean(received);
    c.locator = Call(grid);
    c.comment = Clean(comments);
    c.name = Clean(name);
    c.txPower = Clean(power);
    c.propagationMode = PropagationMode(propagation);
    c.stationCall = Call(myCall);
    c.stationGrid = Call(myGrid);
    c.operatorCall = Call(operatorCall);
    return Taken(std::move(c));
}

DatagramReading ReadWsjtxMessage(QByteArrayView datagram) {
    StreamReader in(datagram);
    quint32 magic = 0, schema = 0, type = 0;
    QString id;
    if (!in.U32(magic) || magic != WsjtxMagic) return Dropped(QStringLiteral("wrong magic"));
    if (!in.U32(schema) || !in.U32(type) || !in.Utf8(id))
        return Dropped(QStringLiteral("header cut short"));
    if (schema != 2 && schema != 3) return Ignored(QStringLiteral("schema %1").arg(schema));
    if (type == 5) return ReadQsoLogged(in);
    if (type == 12) {
        QByteArrayView adif;
        if (!in.Bytes(adif)) return Dropped(QStringLiteral("Logged ADIF cut short"));
        std::optional<LoggedContact> contact = ContactOfAdifBytes(adif);
        if (!contact) return Dropped(QStringLiteral("Logged ADIF without a contact"));
        return Taken(std::move(*contact));
    }
    return Ignored(QStringLiteral("message type %1").arg(type));
}

DatagramReading ReadWsjtx(QByteArrayView datagram) {
    DatagramReading reading = ReadWsjtxMessage(datagram);
    if (reading.contact) reading.logger = ContactLogger::DigitalMode;
    return reading;
}

// "HHMMSS" or "HHMM".
QTime AdifTime(const QString& text) {
    if (text.size() == 4) return QTime::fromString(text, QStringLiteral("HHmm"));
    if (text.size() == 6) return QTime::fromString(text, QStringLiteral("HHmmss"));
    return {};
}

bool AllDigits(QStringView text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return !text.isEmpty();
}

// "YYYYMMDD"; invalid for anything else.
QDate AdifDate(const QString& value) {
    const QString text = value.trimmed();
    return AllDigits(text) && text.size() == 8 ? QDate::fromString(text, QStringLiteral("yyyyMMdd")) : QDate();
}

// N1MM's frequencies are in units of 10 Hz.
quint64 TenHertzUnits(const QString& text) {
    const QString t = text.trimmed();
    if (!AllDigits(t) || t.size() > 12) return 0;
    return t.toULongLong() * 10;
}

// The logger's id of a contact: a short text (32 hex digits from N1MM); empty for anything
// longer.
QString LoggerId(const QString& value) {
    const QString id = Clean(value);
    return id.size() <= 64 ? id : QString();
}

// A band in MHz as a Windows locale may write it: "1,8" on a German Windows is 1.8.
QString MegahertzWithPoint(const QString& text) {
    QString t = text.trimmed();
    if (t.count(u',') == 1 && !t.contains(u'.')) t.replace(u',', u'.');
    return t;
}

DatagramReading ReadN1mm(QByteArrayView datagram) {
    QXmlStreamReader xml(QByteArray(datagram.data(), datagram.size()));
    xml.setEntityExpansionLimit(64);
    if (!xml.readNextStartElement())
        return Dropped(QStringLiteral("XML: %1").arg(xml.hasError() ? xml.errorString() : QStringLiteral("no element")));
    const QString document = xml.name().toString();
    DatagramKind kind;
    if (document == QLatin1String("contactinfo"))
        kind = DatagramKind::Contact;
    else if (document == QLatin1String("contactreplace"))
        kind = DatagramKind::ContactReplaced;
    else if (document == QLatin1String("contactdelete"))
        kind = DatagramKind::ContactDeleted;
    else
        return Ignored(QStringLiteral("XML document %1").arg(document));

    QHash<QString, QString> values;
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString().toLower();
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml.hasError()) break;
        if (!values.contains(name)) values.insert(name, text);
    }
    if (xml.hasError()) return Dropped(QStringLiteral("XML: %1").arg(xml.errorString()));
    const auto value = [&values](const char* name) { return values.value(QLatin1String(name)); };
    // DXLog.net's own form names itself in <logger> where N1MM writes <app>, keys the contact by
    // <guid>, and sends an edit as the contact again, with <newqso> False.
    const bool dxlog = kind == DatagramKind::Contact && values.contains(QStringLiteral("logger"));
    if (dxlog && Clean(value("newqso")).compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        kind = DatagramKind::ContactReplaced;

    LoggedContact c;
    c.call = Call(value("call"));
    if (c.call.isEmpty()) return Dropped(QStringLiteral("%1 without a call").arg(document));
    // The logger's time is UTC: its date and time are read as they stand, never through the local
    // zone, where the hour a clock change skips would not exist.
    const QString stamp = value("timestamp").trimmed();
    const bool shaped = stamp.size() == 19 && stamp[10] == u' ';
    c.date = shaped ? QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd")) : QDate();
    c.timeOn = shaped ? QTime::fromString(stamp.mid(11), QStringLiteral("HH:mm:ss")) : QTime();
    if (!c.date.isValid() || !c.timeOn.isValid() || !PlausibleDate(c.date))
        return Dropped(QStringLiteral("%1 without a valid timestamp").arg(document));
    c.loggerId = LoggerId(dxlog ? value("guid") : value("id"));
    c.band = AdifBandOfFrequency(HertzOfMegahertzText(MegahertzWithPoint(value("band"))));
    if (kind == DatagramKind::ContactDeleted) {
        // A deletion names the contact and little else; other values may be stale.
        if (c.band.isEmpty()) c.band = AdifBandOfFrequency(TenHertzUnits(value("txfreq")));
        return Taken(std::move(c), kind);
    }
    c.frequencyHz = TenHertzUnits(value("txfreq"));
    if (c.frequencyHz == 0) c.frequencyHz = TenHertzUnits(value("rxfreq"));
    if (c.band.isEmpty()) c.band = AdifBandOfFrequency(c.frequencyHz);
    const AdifMode adifMode = AdifModeOf(Clean(value("mode")));
    c.mode = adifMode.mode;
    c.submode = adifMode.submode;
    c.sentReport = Clean(value("snt"));
    c.receivedReport = Clean(value("rcv"));
    c.locator = Call(value("gridsquare"));
    // In a VHF contest DXLog.net carries the locator received in one of the exchange fields.
    for (const char* exchange : {"exch1", "exch2", "exch3", "exch4"}) {
        if (!c.locator.isEmpty()) break;
        const QString field = Call(value(exchange));
        if (IsMaidenheadLocator(field)) c.locator = field;
    }
    c.comment = Clean(value("comment"));
    c.stationCall = Call(value("mycall"));
    c.operatorCall = Call(value("operator"));
    DatagramReading reading = Taken(std::move(c), kind);
    reading.logger = dxlog ? ContactLogger::DXLog : ContactLogger::N1mm;
    if (kind == DatagramKind::ContactReplaced) {
        reading.oldCall = Call(value("oldcall"));
        if (reading.oldCall.isEmpty()) reading.oldCall = reading.contact->call;
    }
    return reading;
}

}  // namespace

QString CleanLoggerText(const QString& value) {
    QString out = value;
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    return out.trimmed();
}

QString CleanLoggerCall(const QString& value) { return UpperCaseLetters(CleanLoggerText(value)); }

bool IsMaidenheadLocator(QStringView text) {
    if (text.size() != 4 && text.size() != 6) return false;
    const auto letter = [](QChar c, char last) {
        const QChar u = c.toUpper();
        return u >= u'A' && u <= QChar::fromLatin1(last);
    };
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    return letter(text[0], 'R') && letter(text[1], 'R') && digit(text[2]) && digit(text[3]) &&
           (text.size() == 4 || (letter(text[4], 'X') && letter(text[5], 'X')));
}

std::optional<LoggedContact> ContactOfAdifRecord(const QHash<QString, QString>& r) {
    const auto value = [&r](const char* name) { return r.value(QLatin1String(name)); };
    LoggedContact c;
    c.call = Call(value("CALL"));
    c.date = AdifDate(value("QSO_DATE"));
    const QString on = value("TIME_ON").trimmed();
    c.timeOn = AllDigits(on) ? AdifTime(on) : QTime();
    if (c.call.isEmpty() || !PlausibleDate(c.date) || !c.timeOn.isValid()) return std::nullopt;
    const QString off = value("TIME_OFF").trimmed();
    if (AllDigits(off)) c.timeOff = AdifTime(off);
    c.dateOff = AdifDate(value("QSO_DATE_OFF"));
    if (!PlausibleDate(c.dateOff)) c.dateOff = QDate();
    c.frequencyHz = HertzOfMegahertzText(value("FREQ"));
    c.band = KnownAdifBand(value("BAND"));
    if (c.band.isEmpty()) c.band = AdifBandOfFrequency(c.frequencyHz);
    const AdifMode adifMode = AdifModeOf(Clean(value("MODE")), Clean(value("SUBMODE")));
    c.mode = adifMode.mode;
    c.submode = adifMode.submode;
    c.sentReport = Clean(value("RST_SENT"));
    c.receivedReport = Clean(value("RST_RCVD"));
    c.locator = Call(value("GRIDSQUARE"));
    c.comment = Clean(value("COMMENT"));
    if (c.comment.isEmpty()) c.comment = Clean(value("NOTES"));
    c.name = Clean(value("NAME"));
    c.txPower = Clean(value("TX_PWR"));
    c.propagationMode = PropagationMode(value("PROP_MODE"));
    c.stationCall = Call(value("STATION_CALLSIGN"));
    c.stationGrid = Call(value("MY_GRIDSQUARE"));
    c.operatorCall = Call(value("OPERATOR"));
    return c;
}

std::optional<LoggedContact> ContactOfAdifBytes(QByteArrayView adif) {
    const AdifCoding coding = Utf8ElseLatin1(adif);
    std::optional<LoggedContact> contact;
    ForEachAdifRecord(adif, AdifRecordsStart(adif), [&](const AdifRecordBytes& record) {
        contact = ContactOfAdifRecord(DecodeAdifRecord(record, coding));
        return !contact.has_value();
    });
    return contact;
}

DatagramReading ReadContactDatagram(QByteArrayView datagram) {
    if (datagram.size() >= 4 && qFromBigEndian<quint32>(datagram.data()) == WsjtxMagic)
        return ReadWsjtx(datagram);
    qsizetype i = 0;
    while (i < datagram.size() && (datagram[i] == ' ' || datagram[i] == '\t' || datagram[i] == '\r' ||
                                   datagram[i] == '\n'))
        ++i;
    // N1MM sends XML, with or without a UTF-8 byte-order mark.
    if (datagram.sliced(i).startsWith("\xEF\xBB\xBF")) i += 3;
    if (i < datagram.size() && datagram[i] == '<') return ReadN1mm(datagram);
    if (LooksLikeWinTestFrame(datagram)) return ReadWinTestDatagram(datagram);
    return Dropped(datagram.size() >= 4 ? QStringLiteral("wrong magic") : QStringLiteral("too short"));
}

}  // namespace vakto
