#include "common/TextFile.h"

#include "common/AnsiText.h"
#include "common/VaktoError.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vakto {
namespace {

using platform::DataSync;
using platform::SyncFolderOf;
using platform::WriteAll;

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason) {
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason), reason);
}

// Closes a descriptor when the scope ends, unless it was closed (and checked) before.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) platform::Close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // 0, or the error of a failed close (NFS and some others report a write error only here).
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return platform::Close(fd);
    }

private:
    int fd_;
};

// Why what is at a path is not a file the program reads or writes; empty for a regular file or
// nothing at all.
QString NotRegularReason(platform::FileType type) {
    switch (type) {
    case platform::FileType::Missing:
    case platform::FileType::Regular: return {};
    case platform::FileType::Folder: return SystemReason(platform::FolderError());
    case platform::FileType::Fifo: return QStringLiteral("Is a named pipe (FIFO), not a regular file");
    case platform::FileType::Device: return QStringLiteral("Is a device, not a regular file");
    case platform::FileType::Socket: return QStringLiteral("Is a socket, not a regular file");
    case platform::FileType::Link:
    case platform::FileType::Other: break;
    }
    return QStringLiteral("Is not a regular file");
}

}  // namespace

QString SystemReason(int error) { return platform::ErrorText(error); }

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

int OpenRegularFile(const QString& path, platform::Access access, bool* created) {
    const bool creates = access == platform::Access::AppendOrCreate;
    int error = 0;
    platform::FileType type = platform::FileType::Regular;
    bool made = false;
    const int fd = platform::OpenFile(path, access, &error, &type, &made);
    if (fd >= 0) {
        if (created != nullptr) *created = made;
        return fd;
    }
    const bool missing = platform::TypeOf(path) == platform::FileType::Missing;
    const QString opening = creates && missing ? QStringLiteral("Cannot create file") : QStringLiteral("Cannot open file");
    Fail(opening, path, error != 0 ? SystemReason(error) : NotRegularReason(type));
}

QByteArray ReadFileBytes(const QString& path) {
    Descriptor fd(OpenRegularFile(path, platform::Access::Read));
    QByteArray bytes;
    if (const std::int64_t size = platform::SizeOf(fd.get()); size > 0) bytes.reserve(static_cast<qsizetype>(size));
    char piece[64 * 1024];
    for (;;) {
        int error = 0;
        const std::int64_t n = platform::ReadSome(fd.get(), piece, sizeof piece, &error);
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(error));
        if (n == 0) return bytes;
        bytes.append(piece, static_cast<qsizetype>(n));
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
    Descriptor fd(OpenRegularFile(path, platform::Access::Read));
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
        int error = 0;
        const std::int64_t got = platform::ReadSome(fd.get(), piece.data(), PieceSize, &error);
        if (got < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(error));
        if (got == 0) {
            if (lineOpen) finish();
            return;
        }
        const char* data = piece.constData();
        const qsizetype size = static_cast<qsizetype>(got);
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
    Descriptor fd(OpenRegularFile(path, platform::Access::ReadWrite));
    QByteArray old;
    for (;;) {
        char piece[4096];
        int readError = 0;
        const std::int64_t n = platform::ReadAt(fd.get(), piece, sizeof piece, old.size(), &readError);
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(readError));
        if (n == 0) break;
        old.append(piece, static_cast<qsizetype>(n));
    }
    int error = WriteAll(fd.get(), bytes.constData(), bytes.size(), 0);
    if (error == 0) error = platform::Truncate(fd.get(), bytes.size());
    if (error == 0) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error == 0) return;
    if (fd.valid()) {
        WriteAll(fd.get(), old.constData(), old.size(), 0);
        if (platform::Truncate(fd.get(), old.size()) == 0) DataSync(fd.get());
    }
    Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
}

}  // namespace

QString RewriteTarget(const QString& path) {
    // Follows the links one by one (a relative link counts from its own folder), as the system
    // does, up to its own limit of hops; a link that leads nowhere names the file to create.
    QString current = path;
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink()) return current;
        const QString next = platform::LinkTarget(current);
        if (next.isEmpty()) return current;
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
    const QString reason = NotRegularReason(platform::TypeOf(target));
    if (!reason.isEmpty()) Fail(QStringLiteral("Cannot write file"), path, reason);
    // The new file keeps the old one's permissions (a new one gets the usual ones).
    unsigned mode = 0;
    if (!platform::PermissionsOf(target, &mode)) mode = platform::NewFilePermissions();
    const QFileInfo info(target);
    QString temporary;
    int createError = 0;
    Descriptor fd(platform::CreateTemporary(info.absolutePath(), info.fileName(), TemporaryFilePrefix, mode,
                                            &temporary, &createError));
    if (!fd.valid()) {
        if (inPlaceWhenFolderReadOnly && platform::IsWriteRefused(createError) &&
            platform::FileWritable(target)) {
            WriteInPlace(target, bytes);
            return;
        }
        Fail(QStringLiteral("Cannot create file"), path, SystemReason(createError));
    }

    // Every byte written, the data on the disk and the file closed without an error: only then
    // does the new file replace the old one.
    int error = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (error == 0) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error == 0) error = platform::Rename(temporary, target);
    if (error != 0) {
        platform::Remove(temporary);
        Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
    }
    if (const int folderError = SyncFolderOf(target))
        Fail(QStringLiteral("Cannot write file"), path, SystemReason(folderError));
}

AppendedLine AppendTextLine(const QString& path, const QString& line, bool flushToDisk) {
    bool created = false;
    Descriptor fd(OpenRegularFile(path, platform::Access::AppendOrCreate, &created));
    // Through a link that led nowhere the open made the link's target: that file, not the link,
    // is what a take-back removes.
    const QString made = created ? RewriteTarget(path) : path;
    const std::int64_t oldSize = platform::SizeOf(fd.get());
    if (oldSize < 0) Fail(QStringLiteral("Cannot open file"), path, SystemReason(platform::LastError()));

    QByteArray bytes;
    // A last line without its line break (a file cut short or saved so by an editor) gets one
    // first: the record must not run into it.
    if (oldSize > 0) {
        char last = 0;
        int readError = 0;
        const std::int64_t n = platform::ReadAt(fd.get(), &last, 1, oldSize - 1, &readError);
        if (n < 0) Fail(QStringLiteral("Cannot read file"), path, SystemReason(readError));
        if (n == 1 && last != '\n' && last != '\r') bytes.append("\r\n", 2);
    }
    bytes.append(ToAnsi(line));
    bytes.append("\r\n", 2);

    int error = WriteAll(fd.get(), bytes.constData(), bytes.size());
    if (error == 0 && flushToDisk) error = DataSync(fd.get());
    if (error == 0 && flushToDisk && created) error = SyncFolderOf(path);
    if (error == 0) error = fd.Close();
    if (error == 0) return AppendedLine{made, oldSize, created, flushToDisk};
    // A line that did not go in whole is taken out again: a torn line would run into the next
    // one, and a record that failed must not be left half queued.
    if (fd.valid()) {
        if (platform::Truncate(fd.get(), oldSize) == 0 && flushToDisk) DataSync(fd.get());
        fd.Close();
    }
    if (created) {
        platform::Remove(made);
        if (flushToDisk) SyncFolderOf(made);
    }
    Fail(QStringLiteral("Cannot write file"), path, SystemReason(error));
}

void TakeBackLine(const AppendedLine& appended) {
    const QString& path = appended.path;
    if (appended.created) {
        if (const int error = platform::Remove(path); error != 0 && !platform::IsNotFound(error))
            Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(error));
        if (appended.synced) {
            if (const int error = SyncFolderOf(path))
                Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(error));
        }
        return;
    }
    Descriptor fd(OpenRegularFile(path, platform::Access::ReadWrite));
    int error = platform::Truncate(fd.get(), appended.oldSize);
    if (error == 0 && appended.synced) error = DataSync(fd.get());
    if (error == 0) error = fd.Close();
    if (error != 0) Fail(QStringLiteral("Cannot take the line back out of file"), path, SystemReason(error));
}

void DeleteFileIfExists(const QString& path) {
    const platform::FileType type = platform::TypeOf(path, /*followLinks=*/false);
    if (type == platform::FileType::Missing) return;
    // A link goes, its target stays; anything but a file or a link is not the program's to remove.
    if (type != platform::FileType::Link) {
        const QString reason = NotRegularReason(type);
        if (!reason.isEmpty()) Fail(QStringLiteral("Cannot delete file"), path, reason);
    }
    if (const int error = platform::Remove(path); error != 0 && !platform::IsNotFound(error))
        Fail(QStringLiteral("Cannot delete file"), path, SystemReason(error));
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
        if (platform::TypeOf(full, /*followLinks=*/false) != platform::FileType::Regular) continue;
        if (QFile::remove(full)) ++removed;
    }
    if (removed > 0) SyncFolderOf(info.filePath());
    return removed;
}

}  // namespace vakto
