// Linux: the test program's own fsync, fdatasync, rename, renameat, renameat2, linkat, unlink
// and unlinkat, which come before the C library's for every caller (the program's files are linked
// in, and Qt's libraries look the names up in the program first). Each forwards to the C
// library's (dlsym RTLD_NEXT) and notes what the system did.
#include "SystemCalls.h"

#ifdef Q_OS_LINUX

#include "platform/FileEvents.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using vakto::platform::FileEvent;

template <typename Call>
Call Next(const char* name) {
    auto* call = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
    if (call == nullptr) {
        std::fprintf(stderr, "SystemCalls: the C library has no %s\n", name);
        std::abort();
    }
    return call;
}

// What /proc/self/fd names the descriptor by; empty when it cannot be read.
QString PathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target)) return {};
    return QFile::decodeName(QByteArray(target, static_cast<int>(n)));
}

// A path as the call meant it: relative to the folder of dirFd (or the current folder), clean.
QString PathAt(int dirFd, const char* path) {
    const QString name = QFile::decodeName(path);
    if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
    const QString base = dirFd == AT_FDCWD ? QDir::currentPath() : PathOfDescriptor(dirFd);
    return QDir::cleanPath(base + u'/' + name);
}

bool IsFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

// A sync counts when the system took it: done, or a descriptor that has nothing to sync.
void NoteSync(int fd, int result, bool dataOnly) {
    if (!vakto::platform::RecordingFileEvents() || (result != 0 && errno != EINVAL)) return;
    const bool folder = !dataOnly && IsFolder(fd);
    vakto::platform::NoteSystemCall(folder ? FileEvent::Kind::FolderSynced : FileEvent::Kind::DataSynced,
                                    PathOfDescriptor(fd));
}

// A rename or removal counts when it was done. The paths are taken before the call (a folder
// named by a descriptor keeps its name either way).
void NoteRename(const QString& from, const QString& to, int result) {
    if (result != 0) return;
    vakto::platform::NoteSystemCall(FileEvent::Kind::Renamed, from, to);
}

void NoteRemove(const QString& path, int result) {
    if (result != 0) return;
    vakto::platform::NoteSystemCall(FileEvent::Kind::Removed, path);
}

bool Recording() { return vakto::platform::RecordingFileEvents(); }

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = Next<int (*)(int)>("fsync");
    const int result = real(fd);
    NoteSync(fd, result, false);
    return result;
}

int fdatasync(int fd) {
    static const auto real = Next<int (*)(int)>("fdatasync");
    const int result = real(fd);
    NoteSync(fd, result, true);
    return result;
}

int rename(const char* from, const char* to) noexcept {
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    if (!Recording()) return real(from, to);
    const QString source = PathAt(AT_FDCWD, from), target = PathAt(AT_FDCWD, to);
    const int result = real(from, to);
    NoteRename(source, target, result);
    return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    if (!Recording()) return real(fromDir, from, toDir, to);
    const QString source = PathAt(fromDir, from), target = PathAt(toDir, to);
    const int result = real(fromDir, from, toDir, to);
    NoteRename(source, target, result);
    return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept {
    static const auto real = Next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (!Recording()) return real(fromDir, from, toDir, to, flags);
    const QString source = PathAt(fromDir, from), target = PathAt(toDir, to);
    const int result = real(fromDir, from, toDir, to, flags);
    NoteRename(source, target, result);
    return result;
}

// A name given to a file: QSaveFile names its new unnamed file (O_TMPFILE) so.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    static const auto real = Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (!Recording()) return real(fromDir, from, toDir, to, flags);
    const QString target = PathAt(toDir, to);
    const int result = real(fromDir, from, toDir, to, flags);
    if (result == 0) vakto::platform::NoteSystemCall(FileEvent::Kind::Created, target);
    return result;
}

int unlink(const char* path) noexcept {
    static const auto real = Next<int (*)(const char*)>("unlink");
    if (!Recording()) return real(path);
    const QString name = PathAt(AT_FDCWD, path);
    const int result = real(path);
    NoteRemove(name, result);
    return result;
}

int unlinkat(int dir, const char* path, int flags) noexcept {
    static const auto real = Next<int (*)(int, const char*, int)>("unlinkat");
    if (!Recording() || (flags & AT_REMOVEDIR) != 0) return real(dir, path, flags);
    const QString name = PathAt(dir, path);
    const int result = real(dir, path, flags);
    NoteRemove(name, result);
    return result;
}

}  // extern "C"

namespace vakto::systemcalls {

bool Watching() {
    const auto bound = [](const char* name, void* ours) { return ::dlsym(RTLD_DEFAULT, name) == ours; };
    return bound("fsync", reinterpret_cast<void*>(&::fsync)) &&
           bound("fdatasync", reinterpret_cast<void*>(&::fdatasync)) &&
           bound("rename", reinterpret_cast<void*>(&::rename)) &&
           bound("renameat", reinterpret_cast<void*>(&::renameat)) &&
           bound("renameat2", reinterpret_cast<void*>(&::renameat2)) &&
           bound("linkat", reinterpret_cast<void*>(&::linkat)) &&
           bound("unlink", reinterpret_cast<void*>(&::unlink)) &&
           bound("unlinkat", reinterpret_cast<void*>(&::unlinkat));
}

}  // namespace vakto::systemcalls

#endif  // Q_OS_LINUX
