#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/Platform.h"

#include <functional>

// Whole-file and line-append access to the program's text files. Every function opens and closes
// its file within the call; a failure throws VaktoError whose text names the file and the
// system's reason ("No space left on device").
//
// Nothing is reported as written before it is on the disk: a rewrite goes to a new file that is
// written, checked and synced before it is renamed over the old one, and the rename, a newly
// created file and a removal are followed by a sync of their folder.
//
// Only regular files are read or written. A path that names a folder, a named pipe (FIFO), a
// device or a socket is refused with a clear error, and no file is ever opened in a way that
// could block (a FIFO without a writer would hold the program forever).
namespace vakto {

// The file exists (whatever it is: a path that is a folder does not count).
bool FileExists(const QString& path);

// The file's bytes as they are.
QByteArray ReadFileBytes(const QString& path);

// Reads the whole file as lines (CR LF, lone CR or lone LF end a line). A UTF-8 byte-order mark
// at the start (left there by an editor) is not part of the first line.
QStringList ReadTextLines(const QString& path);

// The same lines handed to visit one at a time while the file is read piece by piece, so that a
// long file never has all its lines in memory at once. The work grows with the file's size, also
// for a file with no line break at all. With maxLineBytes, a line longer than that is handed on
// shortened to its first and its last maxLineBytes / 2 bytes: a reader that needs only the
// beginning and the end of a line (the journal view) does not hold a line of megabytes.
void ForEachTextLine(const QString& path, const std::function<void(const QString& line)>& visit,
                     qsizetype maxLineBytes = 0);

// Replaces the file with the lines, each followed by CR LF. The new contents are written to a
// new file beside it (see TemporaryFilePrefix), which is synced and then renamed over the old
// one: a crash, a full disk or a kill leaves the old or the new file, never a part of either. A
// path that is a symbolic link is written through: the link stays and its target gets the new
// contents, atomically. With inPlaceWhenFolderReadOnly, a file whose folder takes no new file but
// which is itself writable is rewritten in place instead (the settings file in a read-only
// program folder); a failure there puts the old contents back.
void WriteTextLines(const QString& path, const QStringList& lines, bool inPlaceWhenFolderReadOnly = false);
// The same for bytes written as they are.
void WriteFileBytes(const QString& path, const QByteArray& bytes, bool inPlaceWhenFolderReadOnly = false);

// What an append added, so that it can be taken back.
struct AppendedLine {
    QString path;
    qint64 oldSize = 0;   // the file's size before the append
    bool created = false; // the append created the file
    bool synced = false;  // the append was flushed to disk; its take-back is too
};

// Appends one line and CR LF, creating the file when it does not exist. A file whose last byte
// is not a line break first gets CR LF, so that the line always starts a line of its own. With
// flushToDisk the line is on the disk, not only in the system's cache, when the call returns.
// A line that does not go in whole is taken out again.
AppendedLine AppendTextLine(const QString& path, const QString& line, bool flushToDisk = false);
// Takes a line appended before back out: the file is cut back to its old size (a file the append
// created is removed). Throws VaktoError when that fails.
void TakeBackLine(const AppendedLine& appended);

// Removes the file; a file that does not exist is no error. A symbolic link is removed itself,
// never its target; a path that is not a regular file or a link is refused.
void DeleteFileIfExists(const QString& path);

// The name of every new file a rewrite makes: this prefix, the file's name, "." and six random
// letters or digits, in the folder of the file being rewritten. No person names a file so.
inline const QString TemporaryFilePrefix = QStringLiteral(".vakto-tmp-");

// Removes what an interrupted rewrite of the file left beside it (or beside its link target):
// the files named TemporaryFilePrefix + its name + "." + six letters or digits. Nothing else is
// touched; a file that cannot be removed stays. Returns how many were removed.
int RemoveStaleTemporaryFiles(const QString& path);

// The path a rewrite of path replaces: path itself, or the file its symbolic links lead to.
QString RewriteTarget(const QString& path);

// Opens a regular file and returns its descriptor (see platform::OpenFile); throws VaktoError,
// naming the file and why, when it cannot be opened or is not a regular file. The open never
// blocks.
int OpenRegularFile(const QString& path, platform::Access access, bool* created = nullptr);

// The system's text for an errno value.
QString SystemReason(int error);

}  // namespace vakto
