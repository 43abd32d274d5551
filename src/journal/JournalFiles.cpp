#include "journal/JournalFiles.h"

#include "common/AnsiText.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"
#include "journal/MessageRecord.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vakto {
namespace {

// Trims the line and, for a blog or log record, sets its flag to 0. The kind is the third
// character and the flag the fifth, since the lead field and every kind are one character.
QString MarkedLine(const QString& line) {
    QString out = TrimControls(line);
    if (out.size() >= 5 && (out.at(2) == u'1' || out.at(2) == u'2')) out[4] = u'0';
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

// The lines of bytes[from, to) as SplitLines gives them.
std::vector<Span> LinesOf(const QByteArray& bytes, qsizetype from) {
    std::vector<Span> lines;
    const char* data = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype start = from;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\r' && data[end] != '\n') ++end;
        lines.push_back({start, end});
        if (end == n) break;
        start = end + 1;
        if (data[end] == '\r' && start < n && data[start] == '\n') ++start;
    }
    return lines;
}

// Sets the flag byte of the last n lines of the history to 0 where the line is a blog or log
// record, one byte in place each; the rest of the file is not read or written. The file's tail
// is read in growing pieces until it holds n whole lines (or the whole file).
void MarkLastHistoryLines(const QString& path, qsizetype n) {
    if (n <= 0) return;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) Fail(QStringLiteral("Cannot open file"), path, errno);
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
        qsizetype from = -1;
        if (tailStart == 0) {
            from = ByteOrderMarkLength(tail);
        } else {
            for (qsizetype i = 0; i + 1 < tail.size(); ++i) {
                if (tail[i] == '\n' || (tail[i] == '\r' && tail[i + 1] != '\n')) {
                    from = i + 1;
                    break;
                }
            }
        }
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
        if (e - b < 5 || (tail[b + 2] != '1' && tail[b + 2] != '2') || tail[b + 4] == '0') continue;
        ssize_t w;
        do {
            w = ::pwrite(fd, "0", 1, static_cast<off_t>(tailStart + b + 4));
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

void MarkQueuedDelayed() {
    if (!FileExists(OutgoingQueue)) return;

    const QByteArray before = ReadFileBytes(OutgoingQueue);
    const qsizetype mark = ByteOrderMarkLength(before);
    QStringList queue = SplitLines(mark == 0 ? before : before.sliced(mark));
    for (QString& line : queue) line = MarkedLine(line);
    // A queue that is already marked is left alone: no rewrite, no sync.
    if (JoinLinesCrLf(queue) != before) WriteTextLines(OutgoingQueue, queue);

    if (!FileExists(HistoryFile)) return;
    // The last lines of the history are the copies of the queued records, one for one.
    MarkLastHistoryLines(HistoryFile, queue.size());
}

qsizetype ForEachHistoryRecord(const std::function<void(const QString& line)>& show) {
    if (!FileExists(HistoryFile)) return 0;
    qsizetype records = 0;
    ForEachTextLine(HistoryFile, [&](const QString& raw) {
        const QString line = TrimControls(raw);
        if (line.isEmpty()) return;
        ++records;
        show(line);
    });
    return records;
}

bool OutgoingPending() { return FileExists(OutgoingQueue); }

void DeleteOutgoingQueue() { DeleteFileIfExists(OutgoingQueue); }

void DeleteHistory(StationState& state) {
    DeleteFileIfExists(HistoryFile);
    state.MsgCount = 0;
}

}  // namespace vakto
