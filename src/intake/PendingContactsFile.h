#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The contacts that the station's logging programs announced and that were read but not posted
// when the program ended: their datagrams as they came, one a line in base64, oldest first. The
// next start posts them before anything new.
namespace vakto {

// The file's name, in the journal's folder.
inline const QString PendingContactsFileName = QStringLiteral("VaktoPendingContacts.txt");

// The longest datagram a line holds: the most a UDP datagram carries.
inline constexpr qsizetype MaxPendingDatagramBytes = 65535;
// Datagrams read from one file at most, and their bytes together: far beyond what a run leaves
// (ContactListener::MaxPending contacts of a few hundred bytes each), so that only a file that
// this program did not write meets them.
inline constexpr qsizetype MaxPendingFileDatagrams = 1000000;
inline constexpr qsizetype MaxPendingFileBytes = qsizetype(512) * 1024 * 1024;

// Replaces the file with the datagrams, atomically and synced to the disk (see WriteTextLines).
// No datagram: the file is removed. Throws VaktoError when it cannot be written.
void SavePendingContacts(const QString& path, const QList<QByteArray>& datagrams);

// The datagrams of the file, in its order; no file: none. A line that is not base64 of one
// datagram is skipped with a trace under the vakto.intake logging category, and so is
// everything past MaxPendingFileDatagrams datagrams or MaxPendingFileBytes bytes; any content
// gives a list. A folder in its place counts as no file. Throws VaktoError when something else
// is there that cannot be read (a named pipe, a device; a file the system refuses).
QList<QByteArray> LoadPendingContacts(const QString& path);

}  // namespace vakto
