#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Whole-file and line-append access to the program's text files. Every function opens and closes
// its file within the call; a failure throws VaktoError whose text names the file and the
// system's reason ("No space left on device").
//
// Nothing is reported as written before it is on the disk: a rewrite goes to a new file that is
// written, checked and synced before it is renamed over the old one, and the rename, a newly
// created file and a removal are followed by a sync of their folder.
namespace vakto {

bool FileExists(const QString& path);

// The file's bytes as they are.
QByteArray ReadFileBytes(const QString& path);

// Reads the whole file as lines (CR LF, lone CR or lone LF end a line). A UTF-8 byte-order mark
// at the start (left there by an editor) is not part of the first line.
QStringList ReadTextLines(const QString& path);

// The same lines handed to visit one at a time while the file is read piece by piece, so that a
// long file never has all its lines in memory at once.
void ForEachTextLine(const QString& path, const std::function<void(const QString& line)>& visit);

// Replaces the file with the lines, each followed by CR LF. The new contents are written to a
// new file beside it (the file's name + "." + six letters and digits), which is synced and then
// renamed over the old one: a crash, a full disk or a kill leaves the old or the new file, never
// a part of either. With inPlaceWhenFolderReadOnly, a file whose folder takes no new file but
// which is itself writable is rewritten in place instead (the settings file in a read-only
// program folder); a failure there puts the old contents back.
void WriteTextLines(const QString& path, const QStringList& lines, bool inPlaceWhenFolderReadOnly = false);

// Appends one line and CR LF, creating the file when it does not exist. A file whose last byte
// is not a line break first gets CR LF, so that the line always starts a line of its own. With
// flushToDisk the line is on the disk, not only in the system's cache, when the call returns.
// A line that does not go in whole is taken out again.
void AppendTextLine(const QString& path, const QString& line, bool flushToDisk = false);

// Removes the file; a file that does not exist is no error.
void DeleteFileIfExists(const QString& path);

// Removes what an interrupted rewrite of the file left beside it: files named as the file plus
// "." and six letters or digits. Nothing else is touched; a file that cannot be removed stays.
void RemoveStaleTemporaryFiles(const QString& path);

// The system's text for an errno value.
QString SystemReason(int error);

}  // namespace vakto
