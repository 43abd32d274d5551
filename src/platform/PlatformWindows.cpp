#include "platform/Platform.h"

#include "platform/FileEvents.h"
#include "platform/PlatformSystem.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <winioctl.h>

namespace vakto::platform {

namespace {

// Paths go to the system as wide characters with its own separators ("C:\Users\Jiří Dvořák").
std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

SOCKET SocketOf(int socket) { return static_cast<SOCKET>(static_cast<unsigned int>(socket)); }

int ErrorOrFallback(DWORD error, DWORD fallback) { return static_cast<int>(error != 0 ? error : fallback); }

// --- The process

// Set by the console's handler (on a thread of the system's), watched by the event loop.
HANDLE closeEvent = nullptr;
// Set once the close is done, which a console close waits for before the process ends.
HANDLE closedEvent = nullptr;
std::atomic<int> lastCloseSignal{0};
std::atomic<bool> closeHandlerInstalled{false};

BOOL WINAPI OnConsoleControl(DWORD type) {
    int number = SIGTERM;
    switch (type) {
    case CTRL_C_EVENT: number = SIGINT; break;
    case CTRL_BREAK_EVENT: number = SIGBREAK; break;
    default: break;  // close, log-off, shutdown
    }
    RequestStop();
    lastCloseSignal.store(number);
    ::SetEvent(closeEvent);
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
        // The process ends when this returns; Windows gives it five seconds.
        ::WaitForSingleObject(closedEvent, 4500);
    }
    return TRUE;
}

// Only the user's own processes may wait for this one, ask its name and end it: none may read
// or write its memory (the password), duplicate its handles or inject a thread.
void RestrictProcessAccess() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> userInfo(size);
    const bool haveUser = size > 0 && ::GetTokenInformation(token, TokenUser, userInfo.data(), size, &size);
    ::CloseHandle(token);
    if (!haveUser) return;
    PSID user = reinterpret_cast<TOKEN_USER*>(userInfo.data())->User.Sid;

    unsigned char ownerRightsSid[SECURITY_MAX_SID_SIZE];
    DWORD ownerRightsSize = sizeof ownerRightsSid;
    if (!::CreateWellKnownSid(WinCreatorOwnerRightsSid, nullptr, ownerRightsSid, &ownerRightsSize)) return;

    const DWORD aclSize = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) +
                          ::GetLengthSid(user) + ::GetLengthSid(ownerRightsSid);
    std::vector<unsigned char> aclBytes(aclSize);
    auto* acl = reinterpret_cast<PACL>(aclBytes.data());
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION)) return;
    if (!::AddAccessAllowedAce(acl, ACL_REVISION, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                               user))
        return;
    // The owner's implicit rights on the object (changing its access list) are limited too.
    if (!::AddAccessAllowedAce(acl, ACL_REVISION, READ_CONTROL, ownerRightsSid)) return;
    ::SetSecurityInfo(::GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
                      nullptr);
}

// A crash ends the process at once: Windows Error Reporting never gets to write a dump of its
// memory, which would hold the password.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS*) {
    ::TerminateProcess(::GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// --- Files

// Access refused because another program (a virus scanner, the search indexer, a backup) holds
// the file for a moment.
bool MayBeHeld(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Runs a rename or removal, trying again while the file is held: ten more tries over about a
// second, then the system's error.
template <typename Call>
int WithRetries(Call call) {
    for (int attempt = 0;; ++attempt) {
        if (call()) return 0;
        const DWORD error = ::GetLastError();
        if (!MayBeHeld(error) || attempt == 10) return ErrorOrFallback(error, ERROR_GEN_FAILURE);
        ::Sleep(20 * static_cast<DWORD>(attempt + 1));
    }
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Descriptors opened to append: each write goes to the file's end, as O_APPEND does.
std::mutex appendMutex;
std::unordered_set<int> appendDescriptors;

bool Appends(int fd) {
    std::lock_guard<std::mutex> lock(appendMutex);
    return appendDescriptors.count(fd) != 0;
}

FileType TypeOfHandle(HANDLE handle) {
    switch (::GetFileType(handle) & ~FILE_TYPE_REMOTE) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return FileType::Device;
    case FILE_TYPE_PIPE: return FileType::Fifo;
    default: return FileType::Other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return FileType::Regular;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileType::Folder;
    return FileType::Regular;
}

// Opens what is at the path without reading or writing it and without ever waiting: a pipe's
// or device's open returns at once with an asynchronous handle.
HANDLE OpenForLooking(const QString& path, bool followLinks) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED;
    if (!followLinks) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return ::CreateFileW(Wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// The part of a reparse point's data the calls here read (a symbolic link's).
struct SymbolicLinkData {
    ULONG ReparseTag;
    USHORT ReparseDataLength;
    USHORT Reserved;
    USHORT SubstituteNameOffset;
    USHORT SubstituteNameLength;
    USHORT PrintNameOffset;
    USHORT PrintNameLength;
    ULONG Flags;
    WCHAR PathBuffer[1];
};

}  // namespace

void HardenProcess() {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    ::SetUnhandledExceptionFilter(EndOnCrash);
    RestrictProcessAccess();
}

void MarkRunning() {
    // Held until the process ends; the setup program checks for either name (a global one may
    // be refused, and a setup run by another user sees only that one).
    ::CreateMutexW(nullptr, FALSE, L"Local\\VaktoRunning");
    ::CreateMutexW(nullptr, FALSE, L"Global\\VaktoRunning");
}

void UseParentConsole() {
    // A window program has no standard output unless it was redirected; when started from a
    // console it writes there.
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}

int InstallCloseSignals() {
    if (closeHandlerInstalled.load()) return -1;
    if (closeEvent == nullptr) closeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (closedEvent == nullptr) closedEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (closeEvent == nullptr || closedEvent == nullptr) return -1;
    ::ResetEvent(closeEvent);
    ::ResetEvent(closedEvent);
    lastCloseSignal.store(0);
    if (!::SetConsoleCtrlHandler(OnConsoleControl, TRUE)) return -1;
    closeHandlerInstalled.store(true);
    // Kernel handles fit in 32 bits, also in a 64-bit process.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(closeEvent));
}

void RemoveCloseSignals() {
    if (!closeHandlerInstalled.load()) return;
    ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
    closeHandlerInstalled.store(false);
    ::SetEvent(closedEvent);
}

int TakeCloseSignals(int) { return lastCloseSignal.exchange(0); }

// --- Files

QString ErrorText(int error) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                     nullptr);
    QString words = n > 0 ? QString::fromWCharArray(text, static_cast<qsizetype>(n)).trimmed() : QString();
    if (text != nullptr) ::LocalFree(text);
    // The system's sentences end with a full stop; the program's messages add their own.
    while (words.endsWith(QLatin1Char('.'))) words.chop(1);
    if (words.isEmpty()) words = QStringLiteral("System error %1").arg(error);
    return words;
}

int LastError() { return static_cast<int>(::GetLastError()); }

bool IsNotFound(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool IsWriteRefused(int error) { return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT; }

// What Windows answers when a folder is opened as a file.
int FolderError() { return ERROR_ACCESS_DENIED; }

FileType TypeOf(const QString& path, bool followLinks) {
    if (!followLinks) {
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            return FileType::Link;
    }
    const HANDLE handle = OpenForLooking(path, followLinks);
    if (handle == INVALID_HANDLE_VALUE) {
        // A pipe whose every instance is taken is still a pipe.
        if (::GetLastError() == ERROR_PIPE_BUSY) return FileType::Fifo;
        // Held without sharing, or not to be opened: its attributes still tell what it is.
        const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return FileType::Missing;
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileType::Folder : FileType::Regular;
    }
    const FileType type = TypeOfHandle(handle);
    ::CloseHandle(handle);
    return type;
}

bool NothingAt(const QString& path) {
    if (::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

int OpenFile(const QString& path, Access access, int* error, FileType* type, bool* created) {
    *error = 0;
    *type = FileType::Regular;
    if (created != nullptr) *created = false;
    // A pipe or a device in the file's place is refused before it is opened for reading or
    // writing.
    if (const FileType there = TypeOf(path); there != FileType::Missing && there != FileType::Regular) {
        *type = there;
        return -1;
    }
    const std::wstring name = Wide(path);
    DWORD rights = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    int crtFlags = _O_BINARY | _O_NOINHERIT;
    switch (access) {
    case Access::Read: crtFlags |= _O_RDONLY; break;
    case Access::ReadWrite: rights |= GENERIC_WRITE; crtFlags |= _O_RDWR; break;
    case Access::AppendOrCreate:
        rights |= GENERIC_WRITE;
        disposition = OPEN_ALWAYS;
        crtFlags |= _O_RDWR | _O_APPEND;
        break;
    }
    // First an asynchronous open, which never waits, also for a pipe or a device; only a disk
    // file is then opened for reading and writing, through that handle (not the path again).
    const HANDLE looking = ::CreateFileW(name.c_str(), rights, ShareAll, nullptr, disposition,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (looking == INVALID_HANDLE_VALUE) {
        const DWORD failure = ::GetLastError();
        // A folder, or something held without sharing: say what it is when that is known.
        const FileType there = TypeOf(path);
        if (there != FileType::Regular && there != FileType::Missing) {
            *type = there;
            return -1;
        }
        *error = ErrorOrFallback(failure, ERROR_OPEN_FAILED);
        return -1;
    }
    const bool made = disposition == OPEN_ALWAYS && ::GetLastError() != ERROR_ALREADY_EXISTS;
    const FileType there = TypeOfHandle(looking);
    if (there != FileType::Regular) {
        ::CloseHandle(looking);
        *type = there;
        return -1;
    }
    HANDLE handle = ::ReOpenFile(looking, rights, ShareAll, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        // By the path again, then checked to be the same file.
        handle = ::CreateFileW(name.c_str(), rights, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        BY_HANDLE_FILE_INFORMATION first{}, second{};
        if (handle != INVALID_HANDLE_VALUE &&
            (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(looking, &first) ||
             !::GetFileInformationByHandle(handle, &second) ||
             first.dwVolumeSerialNumber != second.dwVolumeSerialNumber ||
             first.nFileIndexHigh != second.nFileIndexHigh || first.nFileIndexLow != second.nFileIndexLow)) {
            ::CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
            ::SetLastError(ERROR_FILE_INVALID);
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        *error = ErrorOrFallback(::GetLastError(), ERROR_OPEN_FAILED);
        ::CloseHandle(looking);
        return -1;
    }
    ::CloseHandle(looking);
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), crtFlags);
    if (fd < 0) {
        ::CloseHandle(handle);
        *error = ERROR_TOO_MANY_OPEN_FILES;
        return -1;
    }
    if (access == Access::AppendOrCreate) {
        std::lock_guard<std::mutex> lock(appendMutex);
        appendDescriptors.insert(fd);
    }
    if (created != nullptr) *created = made;
    return NoteOpened(fd, path, made);
}

std::int64_t SizeOf(int fd) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(HandleOf(fd), &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

namespace {

OVERLAPPED At(std::int64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return at;
}

DWORD Piece(std::int64_t size) { return static_cast<DWORD>(std::min<std::int64_t>(size, 1 << 30)); }

std::int64_t Read(int fd, char* into, std::int64_t size, OVERLAPPED* at, int* error) {
    DWORD n = 0;
    if (::ReadFile(HandleOf(fd), into, Piece(size), &n, at)) return n;
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_HANDLE_EOF || failure == ERROR_BROKEN_PIPE) return 0;
    *error = ErrorOrFallback(failure, ERROR_READ_FAULT);
    return -1;
}

}  // namespace

std::int64_t ReadSome(int fd, char* into, std::int64_t size, int* error) { return Read(fd, into, size, nullptr, error); }

std::int64_t ReadAt(int fd, char* into, std::int64_t size, std::int64_t offset, int* error) {
    OVERLAPPED at = At(offset);
    return Read(fd, into, size, &at, error);
}

int WriteAll(int fd, const char* data, std::int64_t size, std::int64_t offset) {
    const HANDLE handle = HandleOf(fd);
    const bool toEnd = offset < 0 && Appends(fd);
    std::int64_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        OVERLAPPED* where = nullptr;
        if (toEnd) {
            at.Offset = 0xffffffffu;  // the end of the file, whatever its size now
            at.OffsetHigh = 0xffffffffu;
            where = &at;
        } else if (offset >= 0) {
            at = At(offset + done);
            where = &at;
        }
        DWORD n = 0;
        if (!::WriteFile(handle, data + done, Piece(size - done), &n, where))
            return ErrorOrFallback(::GetLastError(), ERROR_WRITE_FAULT);
        if (n == 0) return ERROR_DISK_FULL;
        done += n;
    }
    return NoteWritten(fd, 0);
}

int DataSync(int fd) {
    return NoteDataSynced(fd, ::FlushFileBuffers(HandleOf(fd)) ? 0 : ErrorOrFallback(::GetLastError(), ERROR_WRITE_FAULT));
}

// Windows has no sync of a folder's entries: NTFS journals them, and renames are written
// through. What the folder sync stands for is done once the call before it returned.
int SyncFolderOf(const QString& path) { return NoteFolderSynced(path, 0); }

int Truncate(int fd, std::int64_t size) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    if (::SetFileInformationByHandle(HandleOf(fd), FileEndOfFileInfo, &end, sizeof end)) return NoteTruncated(fd, 0);
    return ErrorOrFallback(::GetLastError(), ERROR_WRITE_FAULT);
}

int Close(int fd) {
    NoteClosing(fd);
    {
        std::lock_guard<std::mutex> lock(appendMutex);
        appendDescriptors.erase(fd);
    }
    ::SetLastError(0);
    if (::_close(fd) == 0) return 0;
    return ErrorOrFallback(::GetLastError(), ERROR_INVALID_HANDLE);
}

int CreateTemporary(const QString& folder, const QString& name, const QString& prefix, unsigned mode,
                    QString* path, int* error) {
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(Letters[QRandomGenerator::system()->bounded(int(sizeof Letters - 1))]);
        const QString candidate = QDir(folder).filePath(prefix + name + QLatin1Char('.') + suffix);
        const DWORD attributes = (mode & 0222) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
        const HANDLE handle = ::CreateFileW(Wide(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                                            CREATE_NEW, attributes, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD failure = ::GetLastError();
            if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
            *error = ErrorOrFallback(failure, ERROR_CANNOT_MAKE);
            return -1;
        }
        const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY | _O_NOINHERIT);
        if (fd < 0) {
            ::CloseHandle(handle);
            ::DeleteFileW(Wide(candidate).c_str());
            *error = ERROR_TOO_MANY_OPEN_FILES;
            return -1;
        }
        *path = candidate;
        return NoteOpened(fd, candidate, true);
    }
    *error = ERROR_FILE_EXISTS;
    return -1;
}

bool PermissionsOf(const QString& path, unsigned* mode) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    *mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    return true;
}

unsigned NewFilePermissions() { return 0666; }

int Rename(const QString& from, const QString& to) {
    const std::wstring source = Wide(from), target = Wide(to);
    return NoteRenamed(from, to, WithRetries([&] {
        return ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    }));
}

int Remove(const QString& path) {
    const std::wstring name = Wide(path);
    return NoteRemoved(path, WithRetries([&] {
        if (::DeleteFileW(name.c_str())) return true;
        // A link to a folder is removed as a folder.
        const DWORD error = ::GetLastError();
        const DWORD attributes = ::GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return ::RemoveDirectoryW(name.c_str()) != 0;
        ::SetLastError(error);
        return false;
    }));
}

QString LinkTarget(const QString& path) {
    const HANDLE handle = OpenForLooking(path, /*followLinks=*/false);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD n = 0;
    OVERLAPPED done{};
    done.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    BOOL ok = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                static_cast<DWORD>(buffer.size()), &n, &done);
    if (!ok && ::GetLastError() == ERROR_IO_PENDING) ok = ::GetOverlappedResult(handle, &done, &n, TRUE);
    if (done.hEvent != nullptr) ::CloseHandle(done.hEvent);
    ::CloseHandle(handle);
    if (!ok || n < offsetof(SymbolicLinkData, PathBuffer)) return {};
    const auto* link = reinterpret_cast<const SymbolicLinkData*>(buffer.data());
    if (link->ReparseTag != IO_REPARSE_TAG_SYMLINK) return {};
    const wchar_t* names = link->PathBuffer;
    const auto* end = reinterpret_cast<const unsigned char*>(names) + link->PrintNameOffset + link->PrintNameLength;
    if (end > buffer.data() + n) return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(names + link->PrintNameOffset / sizeof(wchar_t),
                                                              link->PrintNameLength / sizeof(wchar_t)));
}

bool FolderWritable(const QString& folder) {
    // Access lists, a read-only medium and the folder's owner all decide; trying tells. The test
    // file is gone when its handle closes.
    const QString probe = QDir(folder).filePath(
        QStringLiteral(".vakto-write-test-%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')));
    const HANDLE handle = ::CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                        nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool FileWritable(const QString& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_DATA, ShareAll, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

// --- Sockets of the FTP link

int CloseSocket(int socket) {
    return ::closesocket(SocketOf(socket)) == 0 ? 0 : ::WSAGetLastError();
}

bool StartSockets() {
    static const bool started = [] {
        WSADATA data{};
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

std::int64_t SendSome(int socket, const char* data, std::int64_t size, bool* wouldBlock) {
    *wouldBlock = false;
    const int n = ::send(SocketOf(socket), data, static_cast<int>(std::min<std::int64_t>(size, 1 << 30)), 0);
    if (n > 0) return n;
    if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
        *wouldBlock = true;
        return 0;
    }
    return -1;
}

void WaitWritable(int socket, int ms) {
    WSAPOLLFD p{SocketOf(socket), POLLOUT, 0};
    ::WSAPoll(&p, 1, ms);
}

bool WaitReadable(int socket, int ms) {
    WSAPOLLFD p{SocketOf(socket), POLLIN, 0};
    return ::WSAPoll(&p, 1, ms) > 0;
}

int Duplicate(int socket) {
    WSAPROTOCOL_INFOW info{};
    if (::WSADuplicateSocketW(SocketOf(socket), ::GetCurrentProcessId(), &info) != 0) return -1;
    const SOCKET copy = ::WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (copy == INVALID_SOCKET) return -1;
    // Read without waiting, as the original is.
    u_long nonBlocking = 1;
    ::ioctlsocket(copy, FIONBIO, &nonBlocking);
    return static_cast<int>(copy);
}

void ShutdownSending(int socket) { ::shutdown(SocketOf(socket), SD_SEND); }

std::int64_t ReceiveSome(int socket, char* into, std::int64_t size, bool* wouldBlock) {
    *wouldBlock = false;
    const int n = ::recv(SocketOf(socket), into, static_cast<int>(std::min<std::int64_t>(size, 1 << 30)), 0);
    if (n >= 0) return n;
    *wouldBlock = ::WSAGetLastError() == WSAEWOULDBLOCK;
    return -1;
}

// --- The program file and the desktop

bool ProgramFileVersion(unsigned parts[4]) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return false;
        if (n < path.size()) break;
        if (path.size() >= 32768) return false;
        path.resize(path.size() * 2);
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0) return false;
    std::vector<char> info(size);
    if (!::GetFileVersionInfoW(path.data(), 0, size, info.data())) return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
        return false;
    parts[0] = HIWORD(fixed->dwFileVersionMS);
    parts[1] = LOWORD(fixed->dwFileVersionMS);
    parts[2] = HIWORD(fixed->dwFileVersionLS);
    parts[3] = LOWORD(fixed->dwFileVersionLS);
    return true;
}

bool AsksForOtherWidth(const void* message) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg == nullptr || msg->message != WM_WINDOWPOSCHANGING) return false;
    const auto* position = reinterpret_cast<const WINDOWPOS*>(msg->lParam);
    RECT frame{};
    if (position == nullptr || (position->flags & SWP_NOSIZE) != 0 || !::GetWindowRect(msg->hwnd, &frame)) return false;
    return position->cx != frame.right - frame.left;
}

void ShowOwnWidth(quintptr window) {
    const HWND hwnd = reinterpret_cast<HWND>(window);
    RECT frame{};
    if (hwnd == nullptr || !::GetWindowRect(hwnd, &frame)) return;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    // A size change that stays within the limits is sent on to the X window by Wine; the same
    // size is not. One pixel less in height, then the height again, gives the width back too.
    constexpr UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, height - 1, flags);
    ::SetWindowPos(hwnd, nullptr, 0, 0, width, height, flags);
}

bool AskVisualStyles() {
    // Every Windows that runs this program is of the NT family and past XP, where the theme
    // library came. It is loaded from the system folder only, never from beside the program or
    // from the current folder, once a process (Qt's styles keep it loaded anyway).
    using IsThemeActiveCall = BOOL(WINAPI*)();
    static const IsThemeActiveCall isThemeActive = []() -> IsThemeActiveCall {
        const HMODULE theme = ::LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (theme == nullptr) return nullptr;
        return reinterpret_cast<IsThemeActiveCall>(reinterpret_cast<void*>(::GetProcAddress(theme, "IsThemeActive")));
    }();
    return isThemeActive != nullptr && isThemeActive() != FALSE;
}

QString KeyringName() { return QStringLiteral("the Windows Credential Manager"); }

}  // namespace vakto::platform
