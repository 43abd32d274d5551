#pragma once

#include <QByteArray>
#include <QString>

// The rare whole-file rewrite of a log whose usual change is an append (the ADIF log when a
// logging program edits or deletes a contact).
namespace vakto {

// Replaces the file with the bytes as they are, the way WriteTextLines replaces a text file: the
// bytes go to a new file beside it (the file's name + "." + six letters and digits) with the old
// file's permissions, which is synced and renamed over the old one, and the folder is synced. A
// crash, a full disk or a kill leaves the old or the new file, never a part of either. Throws
// VaktoError naming the file and the system's reason; the old file is then as it was and no new
// file is left beside it.
void ReplaceFileBytes(const QString& path, const QByteArray& bytes);

}  // namespace vakto
