#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Whole-file and line-append access to the program's text files. Every function opens and closes
// its file within the call; a failure throws VaktoError with the system's reason.
namespace vakto {

bool FileExists(const QString& path);

// Reads the whole file as lines (CR LF, lone CR or lone LF end a line).
QStringList ReadTextLines(const QString& path);

// The same lines handed to visit one at a time while the file is read piece by piece, so that a
// long file never has all its lines in memory at once.
void ForEachTextLine(const QString& path, const std::function<void(const QString& line)>& visit);

// Replaces the file with the lines, each followed by CR LF. The new contents are written to a
// new file that is then renamed over the old one, so a crash leaves the old or the new file.
// With inPlaceWhenFolderReadOnly, a file whose folder takes no new file but which is itself
// writable is rewritten in place instead (the settings file in a read-only program folder).
void WriteTextLines(const QString& path, const QStringList& lines, bool inPlaceWhenFolderReadOnly = false);

// Appends one line and CR LF, creating the file when it does not exist. With flushToDisk the
// line is on the disk, not only in the system's cache, when the call returns.
void AppendTextLine(const QString& path, const QString& line, bool flushToDisk = false);

// Removes the file; a file that does not exist is no error.
void DeleteFileIfExists(const QString& path);

}  // namespace vakto
