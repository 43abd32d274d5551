/*
 * Turns the bytes of one UDP datagram into a contact, or into a reason for ignoring or dropping
 * it. The first four bytes, or the first character after blanks, choose between a binary reader,
 * which walks the fields in wire order through a shared cursor, and an XML reader, which first
 * collects the elements by name. A binary message can also carry ADIF text, which goes through the
 * same routine that other callers use for such text. Whatever the path, text values are cleaned,
 * the band falls back to the frequency, and a contact without a call or a start is refused.
 * Nothing is kept between datagrams.
 */
#include "composer/ContactDatagram.h"

#include "composer/AdifLog.h"
#include "composer/TextRules.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamReader>
#include <QtEndian>

namespace vakto {
namespace {

// A value from another program: control characters become blanks, and the ends are trimmed.
QString Clean(const QString& value) {
    // Works on a copy and replaces one character by one blank, so "AB", a tab and "C" become "AB
    // C" and words on two lines do not run together. Text of blanks and control characters only
    // ends up empty, which the callers' checks for a missing call rely on.
    QString out = value;
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127) c = u' ';
    return out.trimmed();
}

// Keeps the year at four digits, as YYYYMMDD needs. A null date is not valid and so gives false.
bool PlausibleDate(const QDate& date) {
    return date.isValid() && date.year() >= 1900 && date.year() <= 9999;
}

// Big-endian QDataStream fields as the digital-mode programs write them. Every read checks the
// bytes that are left first, so no length in the datagram can make it read past the end.
class StreamReader {
public:
    // Holds a view, not a copy: the datagram's bytes must outlive the reader.
    explicit StreamReader(QByteArrayView data) : data_(data) {}

    qsizetype Left() const { return data_.size() - pos_; }

    // As in the other fixed-size reads, a failure leaves both the position and out as they were.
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
        // Same bits, read as two's complement: 0xFFFFF1F0 becomes -3600, an offset of one hour
        // west.
        out = static_cast<qint32>(u);
        return true;
    }
    bool I64(qint64& out) {
        quint64 u = 0;
        if (!U64(u)) return false;
        out = static_cast<qint64>(u);
        return true;
    }
    // quint32 byte count, then that many UTF-8 bytes; 0xffffffff is a null string.
    bool Utf8(QString& out) {
        quint32 n = 0;
        if (!U32(n)) return false;
        if (n == 0xffffffffu) {
            out.clear();
            return true;
        }
        // Compared as unsigned 64-bit values, so a huge count such as 0xfffffffe stays huge and
        // fails here instead of turning negative. The four count bytes are already consumed by
        // then, so a caller must give up on false and not try another read.
        if (n > static_cast<quint64>(Left())) return false;
        out = QString::fromUtf8(data_.data() + pos_, static_cast<qsizetype>(n));
        pos_ += static_cast<qsizetype>(n);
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
        // The offset is read before the date is judged, so that a field with an invalid date is
        // still consumed whole and the next read starts at the right byte.
        if (spec == 2 && !I32(offset)) return false;
        if (spec > 2) return false;
        if (offset < -14 * 3600 || offset > 14 * 3600) return false;
        const QDate date = QDate::fromJulianDay(julianDay);
        // The limit on ms also makes the cast to int below fit.
        if (!PlausibleDate(date) || ms >= 86400000u) {
            out = QDateTime();
            return true;
        }
        const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
        if (spec == 1)
            out = QDateTime(date, time, Qt::UTC);
        else if (spec == 2)
            out = QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
        else
            out = QDateTime(date, time, Qt::LocalTime).toUTC();
        // Checked again because the conversion can move the date: 00:30 on 1 January 1900 at
        // offset 7200 is 22:30 on 31 December 1899 in UTC, which is out of range.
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

DatagramReading Taken(LoggedContact contact) {
    DatagramReading r;
    r.kind = DatagramKind::Contact;
    r.contact = std::move(contact);
    return r;
}

// Type 5: date and time off, DX call, DX grid, Tx frequency, mode, reports, power, comments,
// name, date and time on, operator call, my call, my grid, exchange sent and received. Fields
// that newer versions append after these are not read.
DatagramReading ReadQsoLogged(StreamReader& in) {
    QDateTime timeOff, timeOn;
    QString call, grid, mode, sent, received, power, comments, name, operatorCall, myCall, myGrid,
        exchangeSent, exchangeReceived;
    quint64 frequency = 0;
    // The chain stops at the first failed read, and its order is the wire order: moving or
    // removing a read would shift every later field. Values that the contact has no place for,
    // such as name and power, are read just to get past them.
    if (!in.DateTime(timeOff) || !in.Utf8(call) || !in.Utf8(grid) || !in.U64(frequency) ||
        !in.Utf8(mode) || !in.Utf8(sent) || !in.Utf8(received) || !in.Utf8(power) ||
        !in.Utf8(comments) || !in.Utf8(name) || !in.DateTime(timeOn) || !in.Utf8(operatorCall) ||
        !in.Utf8(myCall) || !in.Utf8(myGrid) || !in.Utf8(exchangeSent) ||
        !in.Utf8(exchangeReceived))
        return Dropped(QStringLiteral("QSO Logged cut short"));

    LoggedContact c;
    c.call = UpperCaseLetters(Clean(call));
    if (c.call.isEmpty()) return Dropped(QStringLiteral("QSO Logged without a call"));
    // Without a valid start the end time stands in for it, so such a contact begins and ends at
    // the same moment.
    const QDateTime start = timeOn.isValid() ? timeOn : timeOff;
    if (!start.isValid()) return Dropped(QStringLiteral("QSO Logged without a time"));
    c.date = start.date();
    c.timeOn = start.time();
    if (timeOff.isValid()) c.timeOff = timeOff.time();
    c.frequencyHz = frequency;
    // May be empty for a frequency outside every band; the contact is taken all the same.
    c.band = AdifBandOfFrequency(frequency);
    c.mode = Clean(mode);
    c.sentReport = Clean(sent);
    c.receivedReport = Clean(received);
    c.locator = UpperCaseLetters(Clean(grid));
    c.comment = Clean(comments);
    return Taken(std::move(c));
}

DatagramReading ReadWsjtx(QByteArrayView datagram) {
    StreamReader in(datagram);
    quint32 magic = 0, schema = 0, type = 0;
    QString id;
    if (!in.U32(magic) || magic != WsjtxMagic) return Dropped(QStringLiteral("wrong magic"));
    // The id is not used, but reading it moves the position to the message body, where the type's
    // own fields begin.
    if (!in.U32(schema) || !in.U32(type) || !in.Utf8(id))
        return Dropped(QStringLiteral("header cut short"));
    // Tested before the type, since the layout of the body is known for these two schemas only.
    if (schema != 2 && schema != 3) return Ignored(QStringLiteral("schema %1").arg(schema));
    if (type == 5) return ReadQsoLogged(in);
    if (type == 12) {
        QString adif;
        if (!in.Utf8(adif)) return Dropped(QStringLiteral("Logged ADIF cut short"));
        std::optional<LoggedContact> contact = ContactOfAdif(adif);
        if (!contact) return Dropped(QStringLiteral("Logged ADIF without a contact"));
        return Taken(std::move(*contact));
    }
    return Ignored(QStringLiteral("message type %1").arg(type));
}

// "HHMMSS" or "HHMM".
QTime AdifTime(const QString& text) {
    // The length picks the format: "1230" is 12:30:00 and "123045" is 12:30:45. Five digits, as in
    // "93045", give a null time.
    if (text.size() == 4) return QTime::fromString(text, QStringLiteral("HHmm"));
    if (text.size() == 6) return QTime::fromString(text, QStringLiteral("HHmmss"));
    return {};
}

// Accepts ASCII digits only, so signs, inner blanks and digits of other scripts fail. Empty text
// fails too.
bool AllDigits(QStringView text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return !text.isEmpty();
}

// N1MM's frequencies are in units of 10 Hz.
quint64 TenHertzUnits(const QString& text) {
    const QString t = text.trimmed();
    // Twelve digits times 10 stay far below the 64-bit limit. For example, "1402500" gives
    // 14025000 Hz; 0 means no usable frequency.
    if (!AllDigits(t) || t.size() > 12) return 0;
    return t.toULongLong() * 10;
}

DatagramReading ReadN1mm(QByteArrayView datagram) {
    QXmlStreamReader xml(QByteArray(datagram.data(), datagram.size()));
    // An entity that expands beyond this puts the reader into its error state, and the datagram is
    // then dropped.
    xml.setEntityExpansionLimit(64);
    if (!xml.readNextStartElement())
        return Dropped(QStringLiteral("XML: ") + (xml.hasError() ? xml.errorString() : QStringLiteral("no element")));
    if (xml.name() != QLatin1String("contactinfo"))
        return Ignored(QStringLiteral("XML document ") + xml.name().toString());

    QHash<QString, QString> values;
    // The loop ends both at the closing tag of the root and on an error, so the check after it is
    // needed to keep values from a broken or cut document from being used.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString().toLower();
        // Text of nested elements is joined in; without this option a child element would be an
        // error and cost the whole contact.
        const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (xml.hasError()) break;
        // The first of several elements with the same name wins, whatever its letter case.
        if (!values.contains(name)) values.insert(name, text);
    }
    if (xml.hasError()) return Dropped(QStringLiteral("XML: ") + xml.errorString());

    LoggedContact c;
    c.call = UpperCaseLetters(Clean(values.value(QStringLiteral("call"))));
    if (c.call.isEmpty()) return Dropped(QStringLiteral("contactinfo without a call"));
    const QDateTime stamp = QDateTime::fromString(values.value(QStringLiteral("timestamp")).trimmed(),
                                                  QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // An absent timestamp lands here too, since its empty text does not parse.
    if (!stamp.isValid() || !PlausibleDate(stamp.date()))
        return Dropped(QStringLiteral("contactinfo without a valid timestamp"));
    c.date = stamp.date();
    c.timeOn = stamp.time();
    c.frequencyHz = TenHertzUnits(values.value(QStringLiteral("txfreq")));
    if (c.frequencyHz == 0) c.frequencyHz = TenHertzUnits(values.value(QStringLiteral("rxfreq")));
    // The band element is a number in MHz: "1296" becomes 1296000000 Hz and then "23CM". Text that
    // is no number gives 0 Hz and thus an empty band, and the frequency decides instead.
    c.band = AdifBandOfFrequency(HertzOfMegahertzText(values.value(QStringLiteral("band"))));
    if (c.band.isEmpty()) c.band = AdifBandOfFrequency(c.frequencyHz);
    c.mode = Clean(values.value(QStringLiteral("mode")));
    c.sentReport = Clean(values.value(QStringLiteral("snt")));
    c.receivedReport = Clean(values.value(QStringLiteral("rcv")));
    c.locator = UpperCaseLetters(Clean(values.value(QStringLiteral("gridsquare"))));
    c.comment = Clean(values.value(QStringLiteral("comment")));
    return Taken(std::move(c));
}

}  // namespace

std::optional<LoggedContact> ContactOfAdif(QStringView adif) {
    for (const QHash<QString, QString>& r : ReadAdifRecords(adif)) {
        LoggedContact c;
        c.call = UpperCaseLetters(Clean(r.value(QStringLiteral("CALL"))));
        const QString date = r.value(QStringLiteral("QSO_DATE")).trimmed();
        c.date = AllDigits(date) && date.size() == 8 ? QDate::fromString(date, QStringLiteral("yyyyMMdd")) : QDate();
        const QString on = r.value(QStringLiteral("TIME_ON")).trimmed();
        c.timeOn = AllDigits(on) ? AdifTime(on) : QTime();
        // A record without these three is skipped, not fatal: a later one in the same text can
        // still be the contact.
        if (c.call.isEmpty() || !PlausibleDate(c.date) || !c.timeOn.isValid()) continue;
        const QString off = r.value(QStringLiteral("TIME_OFF")).trimmed();
        // The end time is optional; a missing or odd value leaves it invalid and keeps the
        // contact.
        if (AllDigits(off)) c.timeOff = AdifTime(off);
        c.frequencyHz = HertzOfMegahertzText(r.value(QStringLiteral("FREQ")));
        c.band = KnownAdifBand(r.value(QStringLiteral("BAND")));
        // BAND wins over FREQ when both are there. With FREQ "144.174" alone, 144174000 Hz gives
        // "2M".
        if (c.band.isEmpty()) c.band = AdifBandOfFrequency(c.frequencyHz);
        c.mode = Clean(r.value(QStringLiteral("MODE")));
        c.submode = Clean(r.value(QStringLiteral("SUBMODE")));
        c.sentReport = Clean(r.value(QStringLiteral("RST_SENT")));
        c.receivedReport = Clean(r.value(QStringLiteral("RST_RCVD")));
        c.locator = UpperCaseLetters(Clean(r.value(QStringLiteral("GRIDSQUARE"))));
        c.comment = Clean(r.value(QStringLiteral("COMMENT")));
        if (c.comment.isEmpty()) c.comment = Clean(r.value(QStringLiteral("NOTES")));
        return c;
    }
    return std::nullopt;
}

DatagramReading ReadContactDatagram(QByteArrayView datagram) {
    // The size test must come first, as the conversion reads four bytes unconditionally.
    if (datagram.size() >= 4 && qFromBigEndian<quint32>(datagram.data()) == WsjtxMagic)
        return ReadWsjtx(datagram);
    qsizetype i = 0;
    while (i < datagram.size() && (datagram[i] == ' ' || datagram[i] == '\t' || datagram[i] == '\r' ||
                                   datagram[i] == '\n'))
        ++i;
    // N1MM sends XML, with or without a UTF-8 byte-order mark.
    if (datagram.sliced(i).startsWith("\xEF\xBB\xBF")) i += 3;
    // The index can equal the size here, for an empty datagram or one of blanks only, so it is
    // tested before the byte is read.
    if (i < datagram.size() && datagram[i] == '<') return ReadN1mm(datagram);
    return Dropped(datagram.size() >= 4 ? QStringLiteral("wrong magic") : QStringLiteral("too short"));
}

}  // namespace vakto
