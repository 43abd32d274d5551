/*
 * Wraps Linux system calls for files, close signals and sockets in small functions that mostly
 * hand back errno values or -1. File changes pass their outcome through the Note functions, whose
 * result becomes the caller's. A close signal travels from the handler through a pipe:
 * InstallCloseSignals gives out the read end, TakeCloseSignals empties it, and RemoveCloseSignals
 * puts the earlier handlers back. The pipe ends and saved handlers are the only state kept here,
 * so install and remove must be paired.
 */
#include "platform/Platform.h"

#include "platform/FileEvents.h"
#include "platform/PlatformSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vakto::platform {

namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

// --- The process

constexpr int CloseSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int CloseSignalCount = sizeof(CloseSignals) / sizeof(CloseSignals[0]);
// The write end is all the handler touches; -1 while no handlers are installed.
volatile sig_atomic_t signalWriteEnd = -1;
int signalReadEnd = -1;
// Filled by InstallCloseSignals in the order of CloseSignals; RemoveCloseSignals relies on the
// same index to restore each one.
struct sigaction previousActions[CloseSignalCount];

// Async-signal-safe: the stop request, and one write of one byte, errno kept.
extern "C" void OnCloseSignal(int number) {
    // The handler can interrupt code between a failed call and its look at errno, and the write
    // below may change it.
    const int saved = errno;
    RequestStop();
    const int fd = signalWriteEnd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Character and block devices both count as Device.
FileType TypeOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileType::Regular;
    if (S_ISDIR(mode)) return FileType::Folder;
    if (S_ISFIFO(mode)) return FileType::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::Device;
    if (S_ISSOCK(mode)) return FileType::Socket;
    if (S_ISLNK(mode)) return FileType::Link;
    return FileType::Other;
}

}  // namespace

void HardenProcess() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Writing past the file size limit then fails with EFBIG, which WriteAll can report, where the
    // signal's default would end the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

void UseParentConsole() {}

void MarkRunning() {}

// Returns the read end to watch, or -1 when handlers are already installed or no pipe can be made.
int InstallCloseSignals() {
    if (signalWriteEnd >= 0) return -1;
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    // Both ends are non-blocking: a full pipe can't hang the handler, and an empty one ends the
    // loop in TakeCloseSignals.
    for (int fd : fds) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    // Both ends are stored before any handler is installed, so a signal that arrives at once finds
    // the pipe.
    signalReadEnd = fds[0];
    signalWriteEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < CloseSignalCount; ++i) ::sigaction(CloseSignals[i], &action, &previousActions[i]);
    return signalReadEnd;
}

// The order matters: handlers go first, then the write end is cleared, and only then are the
// descriptors closed, so the handler doesn't write to a closed or reused number.
void RemoveCloseSignals() {
    if (signalWriteEnd < 0) return;
    for (int i = 0; i < CloseSignalCount; ++i) ::sigaction(CloseSignals[i], &previousActions[i], nullptr);
    const int fd = signalWriteEnd;
    signalWriteEnd = -1;
    ::close(fd);
    ::close(signalReadEnd);
    signalReadEnd = -1;
}

// Empties the pipe and returns the newest signal number, or 0 when none is waiting. With SIGTERM
// (15) and then SIGINT (2) in the pipe, one read gives two bytes and the result is 2.
int TakeCloseSignals(int readEnd) {
    // Several signals may have arrived; the last one counts.
    unsigned char bytes[16];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
        if (n <= 0) break;
        last = bytes[n - 1];
    }
    return last;
}

// --- Files

QString ErrorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Ask directly after the failed call, since a later one may overwrite errno.
int LastError() { return errno; }

bool IsNotFound(int error) { return error == ENOENT; }

bool IsWriteRefused(int error) { return error == EACCES || error == EROFS || error == EPERM; }

int FolderError() { return EISDIR; }

// Any failure reads as Missing, also a refused look-up or, when links are followed, a link whose
// target is gone. NothingAt is the stricter question.
FileType TypeOf(const QString& path, bool followLinks) {
    struct stat info {};
    const QByteArray name = Native(path);
    const int result = followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    return result == 0 ? TypeOfMode(info.st_mode) : FileType::Missing;
}

// Looks at the link itself, so a dangling link counts as something. Other errors, such as EACCES,
// give false because they don't prove the path is free.
bool NothingAt(const QString& path) {
    struct stat info {};
    return ::lstat(Native(path).constData(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

// On -1, a nonzero *error is the system's reason; if it is 0, *type names the thing found that is
// not a regular file.
int OpenFile(const QString& path, Access access, int* error, FileType* type, bool* created) {
    const QByteArray name = Native(path);
    *error = 0;
    *type = FileType::Regular;
    struct stat before {};
    const bool existed = ::stat(name.constData(), &before) == 0;
    if (created != nullptr) *created = false;
    // A FIFO opened for writing without O_NONBLOCK waits for a reader, and for reading waits for
    // a writer; a device may never end. Such paths are refused before they are opened, and the
    // open itself never blocks in case the path changed in between.
    if (existed && !S_ISREG(before.st_mode)) {
        *type = TypeOfMode(before.st_mode);
        return -1;
    }
    int flags = O_NONBLOCK | O_CLOEXEC;
    switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::ReadWrite: flags |= O_RDWR; break;
    case Access::AppendOrCreate: flags |= O_RDWR | O_APPEND | O_CREAT; break;
    }
    int fd;
    do {
        fd = ::open(name.constData(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *error = errno;
        ::close(fd);
        return -1;
    }
    // Checks the opened file itself, which can't be swapped any more, unlike the path. Once it is
    // known to be regular, O_NONBLOCK has done its work and is cleared.
    if (!S_ISREG(info.st_mode)) {
        *type = TypeOfMode(info.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (created != nullptr) *created = !existed;
    return NoteOpened(fd, path, !existed);
}

std::int64_t SizeOf(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

// One read, which may give fewer bytes than asked; 0 means the end of the file. Only an
// interrupted call is repeated.
std::int64_t ReadSome(int fd, char* into, std::int64_t size, int* error) {
    for (;;) {
        const ssize_t n = ::read(fd, into, static_cast<size_t>(size));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

// Like ReadSome, but leaves the descriptor's file position where it was.
std::int64_t ReadAt(int fd, char* into, std::int64_t size, std::int64_t offset, int* error) {
    for (;;) {
        const ssize_t n = ::pread(fd, into, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
    }
}

// A negative offset writes at the current position, or at the end for an append descriptor. Short
// writes are continued: if 4 of 10 bytes at offset 100 are taken, the next call writes 6 bytes at
// 104.
int WriteAll(int fd, const char* data, std::int64_t size, std::int64_t offset) {
    std::int64_t done = 0;
    while (done < size) {
        const ssize_t n = offset < 0 ? ::write(fd, data + done, static_cast<size_t>(size - done))
                                     : ::pwrite(fd, data + done, static_cast<size_t>(size - done),
                                                static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Without this, a write that takes nothing would repeat forever.
        if (n == 0) return ENOSPC;
        done += n;
    }
    return NoteWritten(fd, 0);
}

int DataSync(int fd) {
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR) return errno;
    }
    return NoteDataSynced(fd, 0);
}

// A new or renamed entry is sure to survive a power loss only once its folder is synced, not just
// the file.
int SyncFolderOf(const QString& path) {
    const QByteArray folder = Native(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int error = 0;
    // EINVAL means the file system can't sync a folder, which counts as success. The error is kept
    // before close can change errno.
    if (::fsync(dir) != 0 && errno != EINVAL) error = errno;
    ::close(dir);
    return NoteFolderSynced(path, error);
}

int Truncate(int fd, std::int64_t size) { return NoteTruncated(fd, ::ftruncate(fd, static_cast<off_t>(size)) == 0 ? 0 : errno); }

int Close(int fd) {
    // Noted before closing, because the number may be reused as soon as it is free.
    NoteClosing(fd);
    return ::close(fd) == 0 ? 0 : errno;
}

int CreateTemporary(const QString& folder, const QString& name, const QString& prefix, unsigned mode,
                    QString* path, int* error) {
    // mkostemp replaces the six X in this buffer, so it then holds the real name. Folder "/a",
    // prefix "." and name "b" give "/a/.b.XXXXXX".
    QByteArray pattern = Native(QDir(folder).filePath(prefix + name + QStringLiteral(".XXXXXX")));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // The new file gets the permissions asked for, not mkstemp's owner-only ones.
    ::fchmod(fd, static_cast<mode_t>(mode));
    *path = QFile::decodeName(pattern);
    return NoteOpened(fd, *path, true);
}

bool PermissionsOf(const QString& path, unsigned* mode) {
    struct stat info {};
    if (::stat(Native(path).constData(), &info) != 0) return false;
    *mode = info.st_mode & 07777;
    return true;
}

// umask tells the old mask only while setting a new one, so it is put back at once. A mask of 022
// gives 0644.
unsigned NewFilePermissions() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// An existing target is replaced in one step; a move to another file system fails with EXDEV.
int Rename(const QString& from, const QString& to) {
    return NoteRenamed(from, to, ::rename(Native(from).constData(), Native(to).constData()) == 0 ? 0 : errno);
}

int Remove(const QString& path) { return NoteRemoved(path, ::unlink(Native(path).constData()) == 0 ? 0 : errno); }

QString LinkTarget(const QString& path) {
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(Native(path).constData(), target.data(), static_cast<size_t>(target.size()));
    // A full buffer may hold a cut-off target, so it is treated as a failure.
    if (n <= 0 || n >= target.size()) return {};
    target.resize(n);
    return QFile::decodeName(target);
}

// Creating an entry in a folder needs both write and search permission.
bool FolderWritable(const QString& folder) { return ::access(Native(folder).constData(), W_OK | X_OK) == 0; }

bool FileWritable(const QString& path) { return ::access(Native(path).constData(), W_OK) == 0; }

// --- Sockets of the FTP link

int CloseSocket(int socket) { return ::close(socket) == 0 ? 0 : errno; }

bool StartSockets() { return true; }

// Returns the bytes taken, 0 with *wouldBlock set when the socket is full, or -1. MSG_NOSIGNAL
// turns a closed connection into an error instead of a SIGPIPE that would end the process.
std::int64_t SendSome(int socket, const char* data, std::int64_t size, bool* wouldBlock) {
    *wouldBlock = false;
    for (;;) {
        const ssize_t n = ::send(socket, data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            *wouldBlock = true;
            return 0;
        }
        return -1;
    }
}

void WaitWritable(int socket, int ms) {
    pollfd p{socket, POLLOUT, 0};
    ::poll(&p, 1, ms);
}

// Also true after a hang-up or socket error, which poll reports unasked; the next receive tells
// which.
bool WaitReadable(int socket, int ms) {
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// Both descriptors share one socket and its non-blocking state, but each must be closed.
int Duplicate(int socket) { return ::dup(socket); }

void ShutdownSending(int socket) { ::shutdown(socket, SHUT_WR); }

// Here 0 means the peer has finished sending. Unlike in SendSome, having nothing to read yet gives
// -1 with *wouldBlock set.
std::int64_t ReceiveSome(int socket, char* into, std::int64_t size, bool* wouldBlock) {
    *wouldBlock = false;
    for (;;) {
        const ssize_t n = ::recv(socket, into, static_cast<size_t>(size), 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        *wouldBlock = errno == EAGAIN || errno == EWOULDBLOCK;
        return -1;
    }
}

// --- The program file and the desktop

bool ProgramFileVersion(unsigned*) { return false; }

bool AskVisualStyles() { return true; }

bool AsksForOtherWidth(const void*) { return false; }

void ShowOwnWidth(quintptr) {}

QString KeyringName() { return QStringLiteral("the system keyring"); }

}  // namespace vakto::platform
