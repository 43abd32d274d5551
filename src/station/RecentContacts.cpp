#include "station/RecentContacts.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "adif/AdifBytes.h"
#include "intake/ContactDatagram.h"
#include "station/ContactEntry.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <optional>

namespace vakto {
namespace {

constexpr qint64 PieceSize = 64 * 1024;
// No record of this program is nearly this long; a stretch this long without the end of a
// record is not a log.
constexpr qint64 LongestRecord = 1024 * 1024;

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason) {
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason), reason);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Where whole records start in a piece cut out of the middle of a log: just past the line end
// that follows (after blanks) the piece's first "<EOR>" (any case); -1 when there is none.
qsizetype FirstRecordStart(QByteArrayView piece) {
    for (qsizetype at = piece.indexOf('<'); at >= 0 && at + 5 <= piece.size(); at = piece.indexOf('<', at + 1)) {
        const QByteArrayView tag = piece.sliced(at, 5);
        if (tag[4] != '>' || (tag[1] | 0x20) != 'e' || (tag[2] | 0x20) != 'o' || (tag[3] | 0x20) != 'r') continue;
        qsizetype end = at + 5;
        while (end < piece.size() && IsBlank(piece[end])) ++end;
        if (end >= piece.size() || !IsLineEnd(piece[end])) continue;
        if (piece[end] == '\r' && end + 1 < piece.size() && piece[end + 1] == '\n') ++end;
        return end + 1;
    }
    return -1;
}

struct Recent {
    QString key;     // empty for a record that is no contact
    bool dated = false;
    bool inDay = false;
};

Recent RecentOf(const AdifRecordBytes& record, const QDateTime& since) {
    Recent recent;
    if (const auto contact = ContactOfAdifRecord(DecodeAdifRecord(record, AdifCoding::Windows1252))) {
        recent.key = ContactKey(*contact);
        recent.dated = true;
        recent.inDay = QDateTime(contact->date, contact->timeOn, Qt::UTC) >= since;
    }
    return recent;
}

bool OnlyBlanksAndLineEnds(QByteArrayView bytes) {
    for (char c : bytes)
        if (!IsBlank(c) && !IsLineEnd(c)) return false;
    return true;
}

// The contact whose record ends a stretch of bytes that has no known record start, as when what
// comes before it is no log: the last of the stretch's last 64 lines that start with "<" from
// which one whole record that is a contact runs to the stretch's end. The stretch starts within a
// line: its first byte starts none.
std::optional<Recent> ContactEndingStretch(QByteArrayView stretch, const QDateTime& since) {
    int lines = 0;
    for (qsizetype at = stretch.size() - 1; at >= 0 && lines < 64; --at) {
        if (stretch[at] != '<' || at == 0 || !IsLineEnd(stretch[at - 1])) continue;
        ++lines;
        int records = 0;
        std::optional<Recent> found;
        ForEachAdifRecord(stretch, at, [&](const AdifRecordBytes& record) {
            ++records;
            if (OnlyBlanksAndLineEnds(stretch.sliced(record.end))) found = RecentOf(record, since);
            return records < 2;
        });
        if (records == 1 && found && found->dated) return found;
    }
    return std::nullopt;
}

}  // namespace

QSet<QString> RecentContactKeys(const QString& logPath, const QDateTime& nowUtc, int maxRecords) {
    if (!FileExists(logPath) || maxRecords <= 0) return {};
    // Opened as the journal opens its files: a FIFO or a device in the log's place is an error,
    // never a wait at start.
    const int fd = OpenRegularFile(logPath, platform::Access::Read);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        platform::Close(fd);
        Fail(QStringLiteral("Cannot open file"), logPath, file.errorString());
    }
    const QDateTime since = nowUtc.toUTC().addDays(-1);

    QList<QList<Recent>> pieces;  // the last piece first; each in the file's order
    qsizetype count = 0;
    qint64 end = file.size();  // what is before end has not been read yet
    qint64 size = PieceSize;
    while (end > 0 && count < maxRecords) {
        const qint64 begin = std::max<qint64>(0, end - size);
        QByteArray bytes(end - begin, Qt::Uninitialized);
        if (!file.seek(begin) || file.read(bytes.data(), bytes.size()) != bytes.size())
            Fail(QStringLiteral("Cannot read file"), logPath, file.errorString());
        const qsizetype from = begin == 0 ? AdifRecordsStart(bytes) : FirstRecordStart(bytes);
        if (begin > 0 && (from < 0 || from == bytes.size())) {
            // No whole record in the piece: a longer one, or no log any more. Then the record
            // that ends the piece (the one just before those already read) is looked for alone.
            if (size >= LongestRecord) {
                if (const std::optional<Recent> last = ContactEndingStretch(bytes, since)) pieces.append({*last});
                break;
            }
            size *= 2;
            continue;
        }
        QList<Recent> piece;
        ForEachAdifRecord(bytes, from, [&](const AdifRecordBytes& record) {
            piece.append(RecentOf(record, since));
            return true;
        });
        count += piece.size();
        pieces.append(piece);
        end = begin + from;
        size = PieceSize;
        // A log grows in time: once a whole piece is older than the day, so is what comes before.
        const bool anyDated = std::any_of(piece.begin(), piece.end(), [](const Recent& r) { return r.dated; });
        const bool anyInDay = std::any_of(piece.begin(), piece.end(), [](const Recent& r) { return r.inDay; });
        if (begin == 0 || (anyDated && !anyInDay)) break;
    }

    // The last maxRecords records, newest first; those of the day give their keys.
    QSet<QString> keys;
    qsizetype taken = 0;
    for (const QList<Recent>& piece : pieces) {
        for (qsizetype i = piece.size() - 1; i >= 0 && taken < maxRecords; --i, ++taken)
            if (piece[i].inDay) keys.insert(piece[i].key);
    }
    return keys;
}

}  // namespace vakto
