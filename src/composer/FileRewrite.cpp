#include "composer/FileRewrite.h"

#include "common/TextFile.h"
#include "common/VaktoError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vakto {
namespace {

[[noreturn]] void Fail(const QString& what, const QString& path, int error) {
    const QString reason = SystemReason(error);
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason), reason);
}

// 0, or the errno of the failure; a write that makes no progress counts as a full disk.
int WriteAll(int fd, const char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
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
    while (::fdatasync(fd) != 0)
        if (errno != EINTR) return errno;
    return 0;
}

// 0, or the errno of a failed close (some file systems report a write error only there).
int Close(int& fd) {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0 ? 0 : errno;
}

// Syncs the folder of path so that the rename stays after a power cut; a file system that cannot
// sync a folder (EINVAL) has nothing to sync.
int SyncFolderOf(const QString& path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    const int error = ::fsync(dir) != 0 && errno != EINVAL ? errno : 0;
    ::close(dir);
    return error;
}

}  // namespace

void ReplaceFileBytes(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    QByteArray temporary = name + ".XXXXXX";
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail(QStringLiteral("Cannot create file"), path, errno);
    // The new file keeps the old one's permissions, not mkstemp's owner-only ones.
    struct stat old {};
    if (::stat(name.constData(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

    int error = WriteAll(fd, bytes.constData(), bytes.size());
    if (error == 0) error = DataSync(fd);
    const int closeError = Close(fd);
    if (error == 0) error = closeError;
    if (error == 0 && ::rename(temporary.constData(), name.constData()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        Fail(QStringLiteral("Cannot write file"), path, error);
    }
    if (const int folderError = SyncFolderOf(path)) Fail(QStringLiteral("Cannot write file"), path, folderError);
}

}  // namespace vakto
