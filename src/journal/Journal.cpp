#include "journal/Journal.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "journal/MessageRecord.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vakto {
namespace {

// In a trimmed record line the kind is the third character and the flag the fifth, since the
// lead field and every kind are one character.
constexpr qsizetype KindAt = 2;
constexpr qsizetype FlagAt = 4;

// Trims the line and, for a blog or log record, sets its flag to 0.
QString MarkedLine(const QString& line) {
    QString out = TrimControls(line);
    if (out.size() > FlagAt && IsBlogOrLogKind(out.at(KindAt).unicode())) out[FlagAt] = u'0';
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

// Sets the flag byte of the last n lines of the history to 0 where the line is a blog or log
// record, one byte in place each; the rest of the file is not read or written. The file's tail
// is read in growing pieces until it holds n whole lines (or the whole file).
void MarkLastHistoryLines(const QString& path, qsizetype n) {
    if (n <= 0) return;
    const int fd = OpenRegularFile(path, O_RDWR);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) Fail(QStringLiteral("Cannot open file"), path, errno);
    const qint64 size = info.st_size;

    QByteArray tail;
    qint64 tailStart = 0;
    std::vector<Span> lines;
    for (qint64 piece = 8192;; piece *= 4) {
        tailStart = std::max<qint64>(0, size - piece);
        tail.resize(static_cast<qsizetype>(size - tailStart));
        qsizetype got = 0;
        while (got < tail.size()) {
            const ssize_t r = ::pread(fd, tail.data() + got, static_cast<size_t>(tail.size() - got),
                                      static_cast<off_t>(tailStart + got));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) Fail(QStringLiteral("Cannot read file"), path, errno);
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
        if (e - b <= FlagAt || !IsBlogOrLogKind(static_cast<unsigned char>(tail[b + KindAt])) ||
            tail[b + FlagAt] == '0')
            continue;
        ssize_t w;
        do {
            w = ::pwrite(fd, "0", 1, static_cast<off_t>(tailStart + b + FlagAt));
        } while (w < 0 && errno == EINTR);
        if (w != 1) Fail(QStringLiteral("Cannot write file"), path, w < 0 ? errno : ENOSPC);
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

void Journal::MarkQueuedDelayed() const {
    if (!FileExists(queue_)) return;

    const QByteArray before = ReadFileBytes(queue_);
    const qsizetype mark = ByteOrderMarkLength(before);
    QStringList queue = SplitLines(mark == 0 ? before : before.sliced(mark));
    for (QString& line : queue) line = MarkedLine(line);
    // A queue that is already marked is left alone: no rewrite, no sync.
    if (JoinLinesCrLf(queue) != before) WriteTextLines(queue_, queue);

    if (!FileExists(history_)) return;
    // The last lines of the history are the copies of the queued records, one for one.
    MarkLastHistoryLines(history_, queue.size());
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
    for (const QString& file : {history_, queue_, adifLog_}) vakto::RemoveStaleTemporaryFiles(file);
}

}  // namespace vakto
