#include "adif/AdifLogEdits.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "adif/AdifBytes.h"
#include "common/TextFile.h"
#include "common/TextCase.h"

namespace vakto {
namespace {

bool Equal(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The identity of a record whose value of a field (by upper-case name) value gives.
template <class Value>
ContactIdentity IdentityFrom(const Value& value) {
    ContactIdentity identity;
    identity.loggerId = value(LoggerIdField);
    identity.call = value("CALL");
    identity.date = value("QSO_DATE");
    identity.timeOn = value("TIME_ON");
    identity.band = value("BAND");
    return identity;
}

// The record that the match rule finds last in the log's bytes, and its fields.
struct Found {
    AdifRecordBytes record;  // its views point into the bytes it was found in
    QHash<QString, QString> fields;
};

std::optional<Found> FindIn(const QByteArray& bytes, const ContactIdentity& wanted) {
    std::optional<Found> found;
    ForEachAdifRecord(bytes, AdifRecordsStart(bytes), [&](const AdifRecordBytes& record) {
        const auto value = [&record](const char* name) {
            return DecodeAdifValue(record.Value(QLatin1StringView(name)), AdifCoding::Windows1252);
        };
        // Only the identity's fields are decoded while the log is searched.
        if (IsSameContact(IdentityFrom(value), wanted)) found = Found{record, {}};
        return true;
    });
    if (found) found->fields = DecodeAdifRecord(found->record, AdifCoding::Windows1252);
    return found;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

ContactIdentity IdentityOfRecord(const QHash<QString, QString>& record) {
    return IdentityFrom([&record](const char* name) { return record.value(QString::fromLatin1(name)); });
}

bool IsSameContact(const ContactIdentity& record, const ContactIdentity& wanted) {
    const QString recordId = record.loggerId.trimmed();
    const QString wantedId = wanted.loggerId.trimmed();
    if (!recordId.isEmpty() && !wantedId.isEmpty()) return Equal(recordId, wantedId);
    const QString recordStart = record.timeOn.trimmed().left(4);
    const QString wantedStart = wanted.timeOn.trimmed().left(4);
    if (record.call.trimmed().isEmpty() || record.date.trimmed().isEmpty() || recordStart.size() < 4)
        return false;
    return Equal(record.call, wanted.call) && record.date.trimmed() == wanted.date.trimmed() &&
           recordStart == wantedStart && Equal(record.band, wanted.band);
}

bool CallBandOrModeChanged(const QHash<QString, QString>& oldRecord, const AdifValues& edited) {
    const auto changed = [&oldRecord](const char* name, const QString& now) {
        return !Equal(oldRecord.value(QLatin1String(name)), now);
    };
    return changed("CALL", edited.call) || changed("BAND", edited.band) || changed("MODE", edited.mode) ||
           changed("SUBMODE", edited.submode);
}

std::optional<QHash<QString, QString>> FindAdifRecord(const QString& logPath, const ContactIdentity& wanted) {
    if (!FileExists(logPath)) return std::nullopt;
    const QByteArray bytes = ReadFileBytes(logPath);
    std::optional<Found> found = FindIn(bytes, wanted);
    if (!found) return std::nullopt;
    return found->fields;
}

std::optional<QHash<QString, QString>> ReplaceAdifRecord(const QString& logPath, const ContactIdentity& wanted,
                                                         const AdifValues& values, const StationState& state) {
    if (!FileExists(logPath)) return std::nullopt;
    const QByteArray bytes = ReadFileBytes(logPath);
    std::optional<Found> found = FindIn(bytes, wanted);
    if (!found) return std::nullopt;
    QByteArray replaced = bytes;
    replaced.replace(found->record.begin, found->record.end - found->record.begin,
                     ToAnsi(AdifRecordLine(values, state)));
    WriteFileBytes(logPath, replaced);
    return found->fields;
}

std::optional<QHash<QString, QString>> DeleteAdifRecord(const QString& logPath, const ContactIdentity& wanted) {
    if (!FileExists(logPath)) return std::nullopt;
    const QByteArray bytes = ReadFileBytes(logPath);
    std::optional<Found> found = FindIn(bytes, wanted);
    if (!found) return std::nullopt;
    qsizetype begin = found->record.begin;
    qsizetype end = found->record.end;
    // A record on a line of its own goes with its line end (CR LF, or a lone CR or LF).
    const bool startsLine = begin == 0 || IsLineEnd(bytes[begin - 1]);
    if (startsLine && end < bytes.size() && IsLineEnd(bytes[end])) {
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ++end;
        ++end;
    }
    QByteArray cut = bytes;
    cut.remove(begin, end - begin);
    WriteFileBytes(logPath, cut);
    return found->fields;
}

}  // namespace vakto
