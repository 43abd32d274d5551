#include "adif/AdifBytes.h"

#include "common/AnsiText.h"

#include <cstring>

namespace vakto {
namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool SameName(QByteArrayView name, QLatin1StringView wanted) {
    if (name.size() != wanted.size()) return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (UpperAscii(name[i]) != UpperAscii(wanted.data()[i])) return false;
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

QByteArrayView Trimmed(QByteArrayView text) {
    while (!text.isEmpty() && IsBlank(text.front())) text = text.sliced(1);
    while (!text.isEmpty() && IsBlank(text.back())) text.chop(1);
    return text;
}

// A length: decimal digits, blanks around them allowed; -1 for anything else or a number too
// large to be the length of anything in memory.
qsizetype Length(QByteArrayView text) {
    text = Trimmed(text);
    if (text.isEmpty() || text.size() > 15) return -1;
    qsizetype n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

qsizetype IndexOf(QByteArrayView bytes, char c, qsizetype from) {
    if (from >= bytes.size()) return -1;
    const void* hit = std::memchr(bytes.data() + from, c, static_cast<size_t>(bytes.size() - from));
    return hit == nullptr ? -1 : static_cast<const char*>(hit) - bytes.data();
}

}  // namespace

QByteArrayView AdifRecordBytes::Value(QLatin1StringView name) const {
    for (qsizetype i = fields.size() - 1; i >= 0; --i)
        if (SameName(fields[i].name, name)) return fields[i].value;
    return {};
}

qsizetype AdifRecordsStart(QByteArrayView bytes) {
    if (bytes.startsWith('<')) return 0;
    // "<EOH>" in any case.
    for (qsizetype open = IndexOf(bytes, '<', 0); open >= 0; open = IndexOf(bytes, '<', open + 1)) {
        if (bytes.size() - open >= 5 && SameName(bytes.sliced(open + 1, 3), QLatin1StringView("EOH")) &&
            bytes[open + 4] == '>')
            return open + 5;
    }
    return 0;
}

void ForEachAdifRecord(QByteArrayView bytes, qsizetype from,
                       const std::function<bool(const AdifRecordBytes& record)>& visit) {
    AdifRecordBytes record;
    record.begin = -1;
    qsizetype pos = qBound(qsizetype(0), from, bytes.size());
    while (true) {
        const qsizetype open = IndexOf(bytes, '<', pos);
        if (open < 0) return;
        const qsizetype close = IndexOf(bytes, '>', open + 1);
        if (close < 0) return;
        const QByteArrayView tag = bytes.sliced(open + 1, close - open - 1);
        pos = close + 1;
        const qsizetype colon = tag.indexOf(':');
        if (colon < 0) {
            if (SameName(Trimmed(tag), QLatin1StringView("EOR"))) {
                record.begin = record.begin < 0 ? open : record.begin;
                record.end = pos;
                if (!visit(record)) return;
                record.fields.clear();
                record.begin = -1;
            } else if (SameName(Trimmed(tag), QLatin1StringView("EOH"))) {
                // What came before was a header (one that starts with a tag): no record's part.
                record.fields.clear();
                record.begin = -1;
            }
            continue;  // a stray tag
        }
        const QByteArrayView name = Trimmed(tag.first(colon));
        QByteArrayView length = tag.sliced(colon + 1);
        const qsizetype typeColon = length.indexOf(':');
        if (typeColon >= 0) length = length.first(typeColon);
        const qsizetype n = Length(length);
        if (n < 0 || n > bytes.size() - pos) return;  // runs past the end
        if (record.begin < 0) record.begin = open;
        if (!name.isEmpty()) record.fields.append({name, bytes.sliced(pos, n)});
        pos += n;
    }
}

AdifCoding Utf8ElseLatin1(QByteArrayView bytes) {
    return bytes.isValidUtf8() ? AdifCoding::Utf8 : AdifCoding::Latin1;
}

QString DecodeAdifValue(QByteArrayView value, AdifCoding coding) {
    switch (coding) {
    case AdifCoding::Utf8:
        return QString::fromUtf8(value);
    case AdifCoding::Latin1:
        return QString::fromLatin1(value);
    case AdifCoding::Windows1252:
        break;
    }
    return FromAnsi(value.toByteArray());
}

QHash<QString, QString> DecodeAdifRecord(const AdifRecordBytes& record, AdifCoding coding) {
    QHash<QString, QString> out;
    for (const AdifFieldBytes& field : record.fields) {
        QString name = QString::fromLatin1(field.name);
        for (QChar& c : name)
            if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
        out.insert(name, DecodeAdifValue(field.value, coding));
    }
    return out;
}

QList<QHash<QString, QString>> ReadAdifRecords(QByteArrayView bytes, AdifCoding coding) {
    QList<QHash<QString, QString>> records;
    ForEachAdifRecord(bytes, AdifRecordsStart(bytes), [&](const AdifRecordBytes& record) {
        records.append(DecodeAdifRecord(record, coding));
        return true;
    });
    return records;
}

}  // namespace vakto
