#pragma once

#include <QString>

#include <functional>

// Where the settings file lives, and the folder the journal files go to when the program is
// started from the desktop menu.
namespace vakto {

// Whether new files can be made in the folder. It asks the system (access with W_OK), which
// also refuses the super-user on a read-only file system.
bool FolderWritable(const QString& folder);

// The settings file of a portable copy (started without --in-data-folder): beside the program ("vakto" gives "vakto.ini") when the program's folder
// takes new files or a writable settings file is already there, so that a program folder on a
// USB stick keeps its settings; otherwise the file of the same name in configFolder (the
// user's configuration folder), which is created when missing. folderWritable is a seam for
// tests; the program uses FolderWritable.
QString ChooseSettingsPath(const QString& programPath, const QString& configFolder,
                           const std::function<bool(const QString&)>& folderWritable = FolderWritable);

// The settings file of an installed copy (started with --in-data-folder, as the desktop menu and
// the Start menu start it): always the file of the program's name in configFolder, whatever the
// rights on the program's folder, since an installed program's folder is no place for a user's
// settings. A settings file beside the program that an earlier start left there is taken over
// when the configuration folder has none yet: its bytes are copied there first, so nothing set is
// lost. When that copy fails the file beside the program stays in use.
QString InstalledSettingsPath(const QString& programPath, const QString& configFolder);

// Makes the folder (and its parents) when missing and makes it the current folder, where the
// journal files and the ADIF log are kept. False, with the reason in problem, when either fails.
bool EnterDataFolder(const QString& folder, QString* problem);

}  // namespace vakto
