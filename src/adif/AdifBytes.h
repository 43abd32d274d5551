#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <functional>

// ADIF read straight from bytes, as files and datagrams carry it: a field's length counts bytes
// whatever the text's encoding, and every record knows where it stands in the bytes (so that one
// record of a file can be replaced or cut out with every other byte left as it was).
namespace vakto {

// One field as it stands in the bytes: the name as written (any case), the value's bytes.
struct AdifFieldBytes {
    QByteArrayView name;
    QByteArrayView value;
};

// One record: the bytes from the "<" of its first tag to the ">" of its "<EOR>", and its fields.
// The views point into the bytes that were read; they live as long as those do.
struct AdifRecordBytes {
    qsizetype begin = 0;
    qsizetype end = 0;  // one past "<EOR>"
    QList<AdifFieldBytes> fields;
    // The value of the last field of that name (names compare without case); empty when none.
    QByteArrayView Value(QLatin1StringView name) const;
};

// Where the records start: 0 for bytes that start with "<" (no header), else just past the
// header's "<EOH>" (any case); 0 when there is none.
qsizetype AdifRecordsStart(QByteArrayView bytes);

// Hands each complete record of bytes[from, size) to visit in order, until visit returns false.
// A record is complete at its "<EOR>"; a field whose length runs past the end (or is no number)
// ends the reading and the record it belongs to is left out, as is a last record without
// "<EOR>". Tags without a length other than "<EOR>" (a second "<EOH>", stray tags) are passed
// over. Never reads outside the bytes, whatever they hold.
void ForEachAdifRecord(QByteArrayView bytes, qsizetype from,
                       const std::function<bool(const AdifRecordBytes& record)>& visit);

enum class AdifCoding {
    Windows1252,  // this program's files
    Utf8,
    Latin1,
};
// UTF-8 when the bytes are valid UTF-8, else Latin-1: the text of a program that should send
// UTF-8 and may not.
AdifCoding Utf8ElseLatin1(QByteArrayView bytes);
QString DecodeAdifValue(QByteArrayView value, AdifCoding coding);
// The record's fields by name in upper case (the last of a name wins), values decoded.
QHash<QString, QString> DecodeAdifRecord(const AdifRecordBytes& record, AdifCoding coding);
// Every complete record after the header, decoded: ForEachAdifRecord and DecodeAdifRecord.
QList<QHash<QString, QString>> ReadAdifRecords(QByteArrayView bytes, AdifCoding coding = AdifCoding::Windows1252);

}  // namespace vakto
