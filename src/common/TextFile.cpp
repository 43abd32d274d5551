#include "common/TextFile.h"

#include "common/AnsiText.h"
#include "common/VaktoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vakto {
namespace {

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason) {
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason), reason);
}

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// Closes a descriptor when the scope ends, unless it was closed (and checked) before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0, or the errno of a failed close (NFS and some others report a write error only here).
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// Writes every byte at offset (or at the end, for a file opened to append, with offset -1);
// 0, or the errno of the failure. A write that makes no progress counts as a full disk.
int WriteAll(int fd, const char* data, qsizetype size, qint64 offset = -1) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = offset < 0 ? ::write(fd, data + done, static_cast<size_t>(size - done))
                                     : ::pwrite(fd, data + done, static_cast<size_t>(size - done),
                                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return ENOSPC;
        done += n;
    }
    return 0;
}

int DataSync(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// Syncs the folder that holds path, so that a file created, renamed or removed there stays so
// after a power cut. 0, or the errno of the failure; a file system that cannot sync a folder
// (EINVAL) has nothing to sync.
int SyncFolderOf(const QString& path) {
    const QByteArray folder = Native(QFileInfo(path).absolutePath());
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return errno;
    if (::fsync(dir.get()) != 0 && errno != EINVAL) return errno;
    return 0;
}

// Why a path that exists is not a file the program reads or writes; empty for a regular file.
QString NotRegularReason(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return SystemReason(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Is a named pipe (FIFO), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("Is a device, not a regular file");
    if (S_ISSOCK(mode)) return QStringLiteral("Is a socket, not a regular file");
    return QStringLiteral("Is not a regular file");
}

}  // namespace

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

int OpenRegularFile(const QString& path, int flags, bool* created) {
    const QByteArray name = Native(path);
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0;
    const QString opening = existed || (flags & O_CREAT) == 0 ? QStringLiteral("Cannot open file")
                                                                : QStringLiteral("Cannot create file");
    // A FIFO opened for writing without O_NONBLOCK waits for a reader, and for reading waits for
    // a writer; a device may never end. Such paths are refused before they are opened, and the
    // open itself never blocks in case the path changed in between.
    if (existed) {
        const QString reason = NotRegularReason(before.st_mode);
        if (!reason.isEmpty()) Fail(opening, path, reason);
    }
    const int fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) Fail(opening, path, SystemReason(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(opening, path, SystemReason(error));
    }
    const QString reason = NotRegularReason(info.st_mode);
    if (!reason.isEmpty()) {
        ::close(fd);
        Fail(opening, path, reason);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (created != nullptr) *created = !existed;
    return fd;
}

QByteArray ReadFileBytes(const QString& path) {
    Descriptor fd(OpenRegularFile(path, O_RDONLY));
    struct stat info {};
    QByteArray bytes;
    if (::fstat(fd.get(), &info) == 0 && info.st_size > 0) bytes.reserve(static_cast<qsizetype>(info.st_size));
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(errno));
        if (n == 0) return bytes;
        bytes.append(piece, n);
    }
}

QStringList ReadTextLines(const QString& path) {
    const QByteArray bytes = ReadFileBytes(path);
    const qsizetype mark = ByteOrderMarkLength(bytes);
    return SplitLines(mark == 0 ? bytes : bytes.sliced(mark));
}

namespace {

// True when some byte is one of 0x80 to 0x9F, the only bytes whose Windows-1252 character is not
// the Latin-1 character of the same value. Bytes below 0x80 are skipped eight at a time.
bool HasHighControl(const char* bytes, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) continue;
        for (qsizetype j = i; j < i + 8; ++j)
            if ((static_cast<unsigned char>(bytes[j]) & 0xE0) == 0x80) return true;
    }
    for (; i < size; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xE0) == 0x80) return true;
    return false;
}

}  // namespace

void ForEachTextLine(const QString& path, const std::function<void(const QString& line)>& visit,
                     qsizetype maxLineBytes) {
    constexpr qsizetype PieceSize = 64 * 1024;
    Descriptor fd(OpenRegularFile(path, O_RDONLY));
    QByteArray piece(PieceSize, Qt::Uninitialized);
    // The line being read when it runs past the end of a piece: all of it, or, once it is longer
    // than maxLineBytes, its first half of that and, in tail, the bytes since (of which only the
    // last half are kept).
    QByteArray head;
    QByteArray tail;
    const qsizetype half = maxLineBytes / 2;
    bool longLine = false;
    bool lineOpen = false;
    QString line;
    const auto hand = [&](const char* text, qsizetype length) {
        // Assigning Latin-1 text reuses the line's buffer once the visitor let go of it.
        if (HasHighControl(text, length))
            line = FromAnsi(QByteArray::fromRawData(text, length));
        else
            line = QLatin1StringView(text, length);
        visit(line);
    };
    const auto add = [&](const char* text, qsizetype length) {
        lineOpen = true;
        if (!longLine) {
            head.append(text, length);
            if (maxLineBytes > 0 && head.size() > maxLineBytes) {
                longLine = true;
                tail = head.sliced(half);
                head.truncate(half);
            }
        } else {
            tail.append(text, length);
        }
        // Dropping the front of the tail now and then keeps the work linear in the line's length.
        if (longLine && tail.size() > 4 * half) tail.remove(0, tail.size() - half);
    };
    const auto finish = [&] {
        if (longLine) {
            head.append(tail.right(half));
            tail.clear();
            longLine = false;
        }
        hand(head.constData(), head.size());
        head.truncate(0);
        lineOpen = false;
    };

    bool first = true;
    bool crEnded = false;  // the last piece ended with a CR: an LF that follows is part of its line end
    for (;;) {
        ssize_t got;
        do {
            got = ::read(fd.get(), piece.data(), static_cast<size_t>(PieceSize));
        } while (got < 0 && errno == EINTR);
        if (got < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(errno));
        if (got == 0) {
            if (lineOpen) finish();
            return;
        }
        const char* data = piece.constData();
        const qsizetype size = got;
        qsizetype start = 0;
        if (first) {
            first = false;
            start = ByteOrderMarkLength(data, size);
        }
        if (crEnded && start < size && data[start] == '\n') ++start;
        crEnded = false;
        // The one line rule of every file (ForEachLineIn), across the pieces: a line ends at CR
        // LF, a lone CR or a lone LF, and a final line end starts no other line.
        while (start < size) {
            const qsizetype end = FindLineEnd(data, start, size);
            if (end == size) {
                add(data + start, end - start);
                break;
            }
            if (!lineOpen && (maxLineBytes <= 0 || end - start <= maxLineBytes))
                hand(data + start, end - start);  // a whole line in the piece: no copy
            else {
                add(data + start, end - start);
                finish();
            }
            start = end + 1;
            if (data[end] == '\r') {
                if (start < size && data[start] == '\n')
                    ++start;
                else if (start == size)
                    crEnded = true;
            }
        }
    }
}

namespace {

// The rewrite for a folder that takes no new file: the file is overwritten and cut to its new
// size; when that fails, the old contents are written back.
void WriteInPlace(const QString& path, const QByteArray& bytes) {
    Descriptor fd(OpenRegularFile(path, O_RDWR));
    QByteArray old;
    for (;;) {
        char piece[4096];
        const ssize_t n = ::pread(fd.get(), piece, sizeof piece, static_cast<off_t>(old.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(errno));
        if (n == 0) break;
        old.append(piece, n);
    }
    int error = WriteAll(fd.get(), bytes.constData(), bytes.size(), 0);
    if (error == 0 && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) error = errno;
    if (error == 0) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error == 0) return;
    if (fd.valid()) {
        WriteAll(fd.get(), old.constData(), old.size(), 0);
        if (::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0) DataSync(fd.get());
    }
    Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
}

// Permissions of a new file as open() would give them: 0666 less the process's umask.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The temporary name beside target for mkostemp: prefix, name, ".XXXXXX".
QByteArray TemporaryTemplate(const QString& target) {
    const QFileInfo info(target);
    return Native(info.dir().filePath(TemporaryFilePrefix + info.fileName() + QStringLiteral(".XXXXXX")));
}

}  // namespace

QString RewriteTarget(const QString& path) {
    // Follows the links one by one (a relative link counts from its own folder), as the system
    // does, up to its own limit of hops; a link that leads nowhere names the file to create.
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        const QByteArray name = Native(current);
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(name.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n <= 0 || n >= target.size()) return current;
        target.resize(n);
        const QString next = QFile::decodeName(target);
        current = QDir::isAbsolutePath(next) ? next : QDir::cleanPath(info.dir().filePath(next));
    }
    return current;
}

void WriteTextLines(const QString& path, const QStringList& lines, bool inPlaceWhenFolderReadOnly) {
    WriteFileBytes(path, JoinLinesCrLf(lines), inPlaceWhenFolderReadOnly);
}

void WriteFileBytes(const QString& path, const QByteArray& bytes, bool inPlaceWhenFolderReadOnly) {
    // A link (a log shared with another program, say) stays a link: its target is replaced.
    const QString target = RewriteTarget(path);
    const QByteArray name = Native(target);
    struct stat old {};
    const bool existed = ::stat(name.constData(), &old) == 0;
    if (existed) {
        const QString reason = NotRegularReason(old.st_mode);
        if (!reason.isEmpty()) Fail(QStringLiteral("Cannot write file"), path, reason);
    }
    QByteArray temporary = TemporaryTemplate(target);
    Descriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (inPlaceWhenFolderReadOnly && (error == EACCES || error == EROFS || error == EPERM) &&
            ::access(name.constData(), W_OK) == 0) {
            WriteInPlace(target, bytes);
            return;
        }
        Fail(QStringLiteral("Cannot create file"), path, SystemReason(error));
    }
    // The new file keeps the old one's permissions (a new one gets the usual ones, not mkstemp's
    // owner-only ones).
    const mode_t mode = existed ? (old.st_mode & 07777) : NewFileMode();
    ::fchmod(fd.get(), mode);

    // Every byte written, the data on the disk and the file closed without an error: only then
    // does the new file replace the old one.
    int error = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (error == 0) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
    }
    if (const int folderError = SyncFolderOf(target))
        Fail(QStringLiteral("Cannot write file"), path, SystemReason(folderError));
}

AppendedLine AppendTextLine(const QString& path, const QString& line, bool flushToDisk) {
    bool created = false;
    Descriptor fd(OpenRegularFile(path, O_RDWR | O_APPEND | O_CREAT, &created));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) Fail(QStringLiteral("Cannot open file"), path, SystemReason(errno));
    const off_t oldSize = info.st_size;

    QByteArray bytes;
    // A last line without its line break (a file cut short or saved so by an editor) gets one
    // first: the record must not run into it.
    if (oldSize > 0) {
        char last = 0;
        ssize_t n;
        do {
            n = ::pread(fd.get(), &last, 1, oldSize - 1);
        } while (n < 0 && errno == EINTR);
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(errno));
        if (n == 1 && last != '\n' && last != '\r') bytes.append("\r\n", 2);
    }
    bytes.append(ToAnsi(line));
    bytes.append("\r\n", 2);

    int error = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (error == 0 && flushToDisk) error = DataSync(fd.get());
    if (error == 0 && flushToDisk && created) error = SyncFolderOf(path);
    if (error == 0) error = fd.Close();
    if (error == 0) return AppendedLine{path, static_cast<qint64>(oldSize), created, flushToDisk};
    // A line that did not go in whole is taken out again: a torn line would run into the next
    // one, and a record that failed must not be left half queued.
    if (fd.valid()) {
        if (::ftruncate(fd.get(), oldSize) == 0 && flushToDisk) DataSync(fd.get());
        fd.Close();
    }
    if (created) {
        ::unlink(Native(path).constData());
        if (flushToDisk) SyncFolderOf(path);
    }
    Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
}

void TakeBackLine(const AppendedLine& appended) {
    const QString& path = appended.path;
    if (appended.created) {
        if (::unlink(Native(path).constData()) != 0 && errno != ENOENT)
            Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(errno));
        if (appended.synced) {
            if (const int error = SyncFolderOf(path))
                Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(error));
        }
        return;
    }
    Descriptor fd(OpenRegularFile(path, O_RDWR));
    int error = 0;
    if (::ftruncate(fd.get(), static_cast<off_t>(appended.oldSize)) != 0) error = errno;
    if (error == 0 && appended.synced) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error != 0) Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(error));
}

void DeleteFileIfExists(const QString& path) {
    const QByteArray name = Native(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0) return;
    // A link goes, its target stays; anything but a file or a link is not the program's to remove.
    if (!S_ISLNK(info.st_mode)) {
        const QString reason = NotRegularReason(info.st_mode);
        if (!reason.isEmpty()) Fail(QStringLiteral("Cannot delete file"), path, reason);
    }
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        Fail(QStringLiteral("Cannot delete file"), path, SystemReason(errno));
    // A removed queue must not come back after a power cut and go up a second time.
    if (const int error = SyncFolderOf(path))
        Fail(QStringLiteral("Cannot delete file"), path, SystemReason(error));
}

namespace {

bool IsTemporarySuffix(QStringView suffix) {
    if (suffix.size() != 6) return false;
    for (QChar c : suffix) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

}  // namespace

int RemoveStaleTemporaryFiles(const QString& path) {
    const QFileInfo info(RewriteTarget(path));
    const QDir folder = info.absoluteDir();
    const QString prefix = TemporaryFilePrefix + info.fileName() + u'.';
    int removed = 0;
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : names) {
        if (!entry.startsWith(prefix) || !IsTemporarySuffix(QStringView(entry).sliced(prefix.size())))
            continue;
        // Only plain files: a link or anything else of that name was not made by a rewrite.
        const QString full = folder.filePath(entry);
        struct stat st {};
        if (::lstat(Native(full).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (QFile::remove(full)) ++removed;
    }
    if (removed > 0) SyncFolderOf(info.filePath());
    return removed;
}

}  // namespace vakto
