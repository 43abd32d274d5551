#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The program's calls into the operating system, in one place: what the process allows (core
// files, tracing, signals), the durable file operations of the journal (non-blocking opens of
// regular files only, positioned reads and writes, fdatasync, folder syncs, atomic renames) and
// the few socket calls of the FTP link. Each system has its own file behind this header; the rest
// of the program speaks Qt and these functions. Errors are the system's error numbers (0: none):
// errno values on Linux, Windows' error codes on Windows, which ErrorText turns into the
// system's words. Descriptors are the C runtime's file descriptors (what QFile::open takes) and
// the sockets' own descriptors (what Qt's sockets hand out).
//
// The files: PlatformLinux.cpp and PlatformWindows.cpp, each system's own; PlatformShared.cpp,
// what both share (the stop request, the host look-up, the kept answer about visual styles).
//
// Each system's file reports the file operations it completed to FileEvents.h (opens, writes,
// truncations, data and folder syncs, renames, removals), which tests can switch on to see their
// order.
namespace vakto::platform {

// --- The process ------------------------------------------------------------------------------

// No core file (it would hold the password typed this run), no attaching a debugger or tracer
// from another process of the user, and a write past a file-size limit fails like a full disk
// instead of killing the program in the middle of a line. Called first thing in main.
void HardenProcess();
// Marks the process as a running Vakto for the rest of its life, for the installer and the
// uninstaller to see (on Windows the named mutex "VaktoRunning", in the session's and the
// global namespace); nothing elsewhere.
void MarkRunning();
// A program started from a console writes its messages (--help, errors) there, also when it is
// a window program on Windows. Called before anything is printed.
void UseParentConsole();

// The program is closing: every network wait ends at once (it fails like a network failure).
// Async-signal-safe. The request stays until ClearStop (tests), since the program then ends.
void RequestStop() noexcept;
bool StopRequested() noexcept;
void ClearStop() noexcept;

// SIGTERM, SIGHUP and SIGINT each request a stop and write one byte (the signal's number) to a
// pipe whose read end this returns, for the event loop to watch; -1 when it cannot be set up or
// is set up already. RemoveCloseSignals puts the former handlers back and closes the pipe.
// On Windows the console's Ctrl+C, Ctrl+Break and close (and a service's log-off and shutdown)
// do the same, reported as SIGINT, SIGBREAK and SIGTERM, and what is returned is the handle of
// an event that is set for them; a console close waits (within Windows' bound) for
// RemoveCloseSignals, so that the close is done before the process ends.
int InstallCloseSignals();
void RemoveCloseSignals();
// Reads what the signals wrote to the pipe without waiting: the number of the last one, or 0.
int TakeCloseSignals(int readEnd);

// --- Files ------------------------------------------------------------------------------------

// The system's words for an error number ("No space left on device").
QString ErrorText(int error);
// The error of the system call that failed last on this thread.
int LastError();
// Nothing is at the path.
bool IsNotFound(int error);
// The system refuses to write there: no permission, or a read-only file system.
bool IsWriteRefused(int error);
// The error of a file operation on a folder.
int FolderError();

enum class FileType { Missing, Regular, Folder, Fifo, Device, Socket, Link, Other };
// What is at the path: following links, or the path itself (a link is then Link).
FileType TypeOf(const QString& path, bool followLinks = true);
// True only when the system says that nothing is at the path, not even a link: a path it cannot
// look at (a folder it may not search) may hold something.
bool NothingAt(const QString& path);

enum class Access { Read, ReadWrite, AppendOrCreate };
// Opens a file without ever blocking (a FIFO would wait for a writer or a reader) and only when it
// is a regular file. Returns the descriptor, or -1 with the error in *error, or with *error 0 and
// *type what is there instead when it is no regular file. *created tells whether the open made it.
int OpenFile(const QString& path, Access access, int* error, FileType* type, bool* created = nullptr);
// -1 when it cannot be told.
std::int64_t SizeOf(int fd);
// A piece from the current position (or at offset); the bytes read, 0 at the end, -1 with
// *error on failure.
std::int64_t ReadSome(int fd, char* into, std::int64_t size, int* error);
std::int64_t ReadAt(int fd, char* into, std::int64_t size, std::int64_t offset, int* error);
// Writes every byte at offset (or at the end, for offset -1); 0 or the error. A write that makes
// no progress counts as a full disk.
int WriteAll(int fd, const char* data, std::int64_t size, std::int64_t offset = -1);
// The data on the disk, not only in the system's cache; 0 or the error.
int DataSync(int fd);
// Syncs the folder that holds path, so that a file created, renamed or removed there stays so
// after a power cut; 0 or the error (a file system that cannot sync a folder has nothing to sync).
int SyncFolderOf(const QString& path);
int Truncate(int fd, std::int64_t size);
// 0, or the error of a failed close (NFS and some others report a write error only here).
int Close(int fd);

// A new, empty file in folder named prefix + name + "." + six random letters or digits, with the
// permissions mode; its descriptor and *path, or -1 with *error.
int CreateTemporary(const QString& folder, const QString& name, const QString& prefix, unsigned mode,
                    QString* path, int* error);
// The permission bits of the file (following links); false when there is none.
bool PermissionsOf(const QString& path, unsigned* mode);
// Permissions of a new file as the system would give them: 0666 less the process's umask.
unsigned NewFilePermissions();
int Rename(const QString& from, const QString& to);
// Removes the name (a link itself, never its target); 0, or the error (ENOENT included).
int Remove(const QString& path);
// The target a symbolic link names, as written in the link; empty when path is no link.
QString LinkTarget(const QString& path);
// New files can be made in the folder (also refused to the super-user on a read-only system).
bool FolderWritable(const QString& folder);
// The file can be written.
bool FileWritable(const QString& path);

// --- Sockets of the FTP link ----------------------------------------------------------------

// Closes a socket's descriptor; 0 or the error.
int CloseSocket(int socket);

// The IPv4 addresses of a host name (host byte order); empty when it is not known. Blocks for as
// long as the system's resolver takes: the caller runs it on a thread of its own.
std::vector<std::uint32_t> LookUpIPv4(const QByteArray& asciiName);
// Sends what the socket takes now, without waiting and without a SIGPIPE: the bytes sent; 0 with
// *wouldBlock when it takes nothing now; -1 when the connection broke.
std::int64_t SendSome(int socket, const char* data, std::int64_t size, bool* wouldBlock);
// Waits at most ms until the socket can take bytes, or has bytes (or its end) to read.
void WaitWritable(int socket, int ms);
bool WaitReadable(int socket, int ms);
// A second descriptor of the socket; -1 on failure.
int Duplicate(int socket);
void ShutdownSending(int socket);
// Reads what is there without waiting: the bytes, 0 at the peer's end, -1 on failure or when
// nothing waits (*wouldBlock then).
std::int64_t ReceiveSome(int socket, char* into, std::int64_t size, bool* wouldBlock);

// --- The program file and the desktop --------------------------------------------------------

// The running program file's fixed file version, most significant part first, read from its
// version resource; false when the file carries none (a Linux program file never does).
bool ProgramFileVersion(unsigned parts[4]);
// Whether the desktop draws windows with visual styles: the answer of the first call, or of the
// last RefreshVisualStyles. On Windows this is the answer of IsThemeActive in uxtheme.dll (loaded
// once, from the system folder); no when the library or the function is missing. Elsewhere Qt's
// style draws every control, and the answer is yes.
bool VisualStylesActive();
// Asks the desktop again, after its theme changed (WM_THEMECHANGED, Qt's QEvent::ThemeChange);
// returns the new answer.
bool RefreshVisualStyles();
// Tests: who answers from now on (empty: the desktop), asked afresh at the next call.
void SetVisualStylesQuestionForTesting(std::function<bool()> question);
// What keeps the server password between runs, as the dialogs name it: "the system keyring",
// "the Windows Credential Manager".
QString KeyringName();
// A window of fixed outer width: whether the native message (as Qt's nativeEvent hands it in)
// asks its window for another outer width than it has. On Windows, a WM_WINDOWPOSCHANGING that
// changes the size to another width: the limits cut it back, but under Wine a window manager has
// then made the X window that wide already. Elsewhere the window system keeps the limits itself:
// no.
bool AsksForOtherWidth(const void* message);
// Makes the window system draw the window as wide as the window is: under Wine, an X window a
// window manager widened past the limits comes back to the window's own width. Nothing
// elsewhere.
void ShowOwnWidth(quintptr window);

}  // namespace vakto::platform
