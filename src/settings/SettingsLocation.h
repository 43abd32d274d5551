#pragma once

#include <QString>

#include <functional>

// Where the settings file lives, and the folder the journal files go to when the program is
// started from the desktop menu.
namespace vakto {

// Whether new files can be made in the folder. It asks the system (access with W_OK), which
// also refuses the super-user on a read-only file system.
bool FolderWritable(const QString& folder);

// The settings file: beside the program ("vakto" gives "vakto.ini") when the program's folder
// takes new files or a writable settings file is already there, so that a program folder on a
// USB stick keeps its settings; otherwise the file of the same name in configFolder (the
// user's configuration folder), which is created when missing. folderWritable is a seam for
// tests; the program uses FolderWritable.
QString ChooseSettingsPath(const QString& programPath, const QString& configFolder,
                           const std::function<bool(const QString&)>& folderWritable = FolderWritable);

// Makes the folder (and its parents) when missing and makes it the current folder, where the
// journal files and the ADIF log are kept. False, with the reason in problem, when either fails.
bool EnterDataFolder(const QString& folder, QString* problem);

}  // namespace vakto
