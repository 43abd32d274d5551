#include "records/Journal.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"
#include "records/JournalLog.h"
#include "records/RecordLine.h"

#include <QDir>
#include <QFile>


#include <algorithm>
#include <vector>

namespace vakto {
namespace {

// Trims the line and, for a blog or log record, sets its flag to 0.
QString MarkedLine(const QString& line) {
    QString out = TrimControls(line);
    const qsizetype flag = FlagPositionIn(out, FlagChange::BlogAndLog);
    if (flag >= 0) out[flag] = u'0';
    return out;
}

[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    const QString reason = SystemReason(error);
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason), reason);
}

struct Span {
    qsizetype begin;  // within the tail
    qsizetype end;    // the line's end, its line break not included
};

// The lines of bytes[from, size) by the one line rule of every file, as SplitLines gives them.
std::vector<Span> LinesOf(const QByteArray& bytes, qsizetype from) {
    std::vector<Span> lines;
    const char* data = bytes.constData();
    ForEachLineIn(data + from, bytes.size() - from, [&](const char* line, qsizetype length) {
        lines.push_back({line - data, line - data + length});
    });
    return lines;
}

// The start of the first whole line of a tail that begins inside the file: just after its first
// line break that cannot be the first half of a CR LF (a CR whose next byte is not in the tail
// may be one). -1 when the tail holds no such line break.
qsizetype FirstWholeLineOf(const QByteArray& tail) {
    const char* data = tail.constData();
    const qsizetype last = tail.size() - 1;  // a line break here cannot be told apart
    for (qsizetype i = FindLineEnd(data, 0, last); i < last; i = FindLineEnd(data, i + 1, last))
        if (data[i] == '\n' || data[i + 1] != '\n') return i + 1;
    return -1;
}

// Sets the flag byte of the last n lines of the history to flag where the line is a record of
// the kinds which, one byte in place each; the rest of the file is not read or written. The
// file's tail is read in growing pieces until it holds n whole lines (or the whole file).
void SetLastHistoryFlags(const QString& path, qsizetype n, char flag, FlagChange which) {
    if (n <= 0) return;
    const int fd = OpenRegularFile(path, platform::Access::ReadWrite);
    struct Closer {
        int fd;
        ~Closer() { platform::Close(fd); }
    } closer{fd};
    const qint64 size = platform::SizeOf(fd);
    if (size < 0) Fail(QStringLiteral("Cannot open file"), path, platform::LastError());

    QByteArray tail;
    qint64 tailStart = 0;
    std::vector<Span> lines;
    for (qint64 piece = 8192;; piece *= 4) {
        tailStart = std::max<qint64>(0, size - piece);
        tail.resize(static_cast<qsizetype>(size - tailStart));
        qsizetype got = 0;
        while (got < tail.size()) {
            int error = 0;
            const qint64 r = platform::ReadAt(fd, tail.data() + got, tail.size() - got, tailStart + got, &error);
            if (r < 0) Fail(QStringLiteral("Cannot read file"), path, error);
            if (r == 0) break;
            got += r;
        }
        tail.resize(got);
        // The first whole line of the tail starts after its first line break that cannot be the
        // first half of a CR LF; at the file's start, after a byte-order mark if there is one.
        const qsizetype from = tailStart == 0 ? ByteOrderMarkLength(tail) : FirstWholeLineOf(tail);
        if (from >= 0) lines = LinesOf(tail, from);
        if (static_cast<qsizetype>(lines.size()) >= n || tailStart == 0) break;
    }

    const qsizetype first = std::max<qsizetype>(0, static_cast<qsizetype>(lines.size()) - n);
    for (qsizetype i = first; i < static_cast<qsizetype>(lines.size()); ++i) {
        // The positions count in the trimmed line, as MarkedLine does; a byte is a character.
        qsizetype b = lines[i].begin;
        qsizetype e = lines[i].end;
        while (b < e && static_cast<unsigned char>(tail[b]) <= 32) ++b;
        while (e > b && static_cast<unsigned char>(tail[e - 1]) <= 32) --e;
        const qsizetype at = FlagPositionIn(QByteArrayView(tail.constData() + b, e - b), which);
        if (at < 0 || tail[b + at] == flag) continue;
        if (const int error = platform::WriteAll(fd, &flag, 1, tailStart + b + at))
            Fail(QStringLiteral("Cannot write file"), path, error);
    }
    // The flag bytes are not synced here: a byte is either changed or not, so every line stays
    // whole whatever happens, and the next post's sync of the history takes them to the disk
    // with its own line (the system's writeback does so within seconds anyway). A flag that a
    // power cut undoes only shows a delayed record without its "*"; the queue, which is what
    // goes to the page, was synced before.
}

}  // namespace

Journal::Journal(const QString& folder)
    : folder_(folder),
      history_(QDir::cleanPath(QDir(folder).filePath(HistoryName))),
      queue_(QDir::cleanPath(QDir(folder).filePath(QueueName))),
      adifLog_(QDir::cleanPath(QDir(folder).filePath(AdifLogName))) {}

qsizetype Journal::MarkQueuedDelayed() const {
    if (!FileExists(queue_)) return 0;

    const QByteArray before = ReadFileBytes(queue_);
    const qsizetype mark = ByteOrderMarkLength(before);
    QStringList queue = SplitLines(mark == 0 ? before : before.sliced(mark));
    for (QString& line : queue) line = MarkedLine(line);
    // A queue that is already marked is left alone: no rewrite, no sync.
    if (JoinLinesCrLf(queue) != before) WriteTextLines(queue_, queue);

    if (!FileExists(history_)) return queue.size();
    // The last lines of the history are the copies of the queued records, one for one.
    SetLastHistoryFlags(history_, queue.size(), '0', FlagChange::BlogAndLog);
    return queue.size();
}

void Journal::SettleLastRecords(qsizetype queueLines, qsizetype historyLines) const {
    if (queueLines > 0 && FileExists(queue_)) {
        const QByteArray before = ReadFileBytes(queue_);
        const qsizetype mark = ByteOrderMarkLength(before);
        QStringList queue = SplitLines(mark == 0 ? before : before.sliced(mark));
        bool changed = false;
        for (qsizetype i = std::max<qsizetype>(0, queue.size() - queueLines); i < queue.size(); ++i) {
            QString& line = queue[i];
            const qsizetype at = FlagPositionIn(line, FlagChange::EveryFlaggedKind);
            if (at >= 0 && line.at(at) != u'1') {
                line[at] = u'1';
                changed = true;
            }
        }
        if (changed) WriteTextLines(queue_, queue);
    }
    qCDebug(lcJournal) << "records posted while the link was busy count as posted live:" << queueLines
                       << "queued," << historyLines << "in the history";
    if (historyLines > 0 && FileExists(history_))
        SetLastHistoryFlags(history_, historyLines, '1', FlagChange::EveryFlaggedKind);
}

Journal::QueueHead Journal::ReadQueueHead(qsizetype leaveOut) const {
    QueueHead head;
    if (!FileExists(queue_)) return head;
    const QByteArray bytes = ReadFileBytes(queue_);
    // The lines by the one line rule, each with its line end, so that what goes up is the file's
    // own bytes.
    std::vector<qsizetype> ends;  // the end of each line, its line end included
    const char* data = bytes.constData();
    const qsizetype from = ByteOrderMarkLength(bytes);
    ForEachLineIn(data + from, bytes.size() - from, [&](const char* line, qsizetype length) {
        qsizetype end = (line - data) + length;
        if (end < bytes.size()) {
            const bool crLf = data[end] == '\r' && end + 1 < bytes.size() && data[end + 1] == '\n';
            end += crLf ? 2 : 1;
        }
        ends.push_back(end);
    });
    const qsizetype taken = std::max<qsizetype>(0, static_cast<qsizetype>(ends.size()) - leaveOut);
    head.lines = taken;
    head.bytes = taken == 0 ? QByteArray() : bytes.first(ends[static_cast<size_t>(taken - 1)]);
    return head;
}

bool Journal::RemoveUploaded(const QByteArray& uploaded) const {
    if (uploaded.isEmpty() || !FileExists(queue_)) return false;
    const QByteArray now = ReadFileBytes(queue_);
    // Only the records that went up go: the queue may have gained records since (posted while
    // the store ran); if it no longer starts with what went up (the operator deleted it), nothing
    // of it is removed.
    if (!now.startsWith(uploaded)) {
        qCDebug(lcJournal) << "the queue changed while its records went up; none of it was removed";
        return false;
    }
    if (now.size() == uploaded.size())
        DeleteFileIfExists(queue_);
    else
        WriteFileBytes(queue_, now.sliced(uploaded.size()));
    return true;
}

qsizetype Journal::ForEachHistoryRecord(const std::function<void(const QString& line)>& show) const {
    if (!FileExists(history_)) return 0;
    qsizetype records = 0;
    // A line of megabytes (a damaged or foreign file) is shortened in its middle: its kind and
    // flag at the start, its time at the end and more of its text than a column can show stay.
    constexpr qsizetype LongestShownLine = 128 * 1024;
    ForEachTextLine(
        history_,
        [&](const QString& raw) {
            const QString line = TrimControls(raw);
            if (line.isEmpty()) return;
            ++records;
            show(line);
        },
        LongestShownLine);
    return records;
}

bool Journal::OutgoingPending() const { return FileExists(queue_); }

void Journal::DeleteOutgoingQueue() const { DeleteFileIfExists(queue_); }

void Journal::DeleteHistory(StationState& state) const {
    DeleteFileIfExists(history_);
    state.MsgCount = 0;
}

void Journal::DeleteAdifLog() const { DeleteFileIfExists(adifLog_); }

void Journal::RemoveStaleTemporaryFiles() const {
    for (const QString& file : {history_, queue_, adifLog_})
        if (const int removed = vakto::RemoveStaleTemporaryFiles(file))
            qCDebug(lcJournal) << "removed" << removed << "files an interrupted rewrite of" << file << "left";
}

}  // namespace vakto
