#include "settings/SettingsLocation.h"

#include "platform/Platform.h"
#include "settings/Settings.h"
#include "settings/SettingsLog.h"
#include "common/TextFile.h"
#include "common/VaktoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vakto {

bool FolderWritable(const QString& folder) { return platform::FolderWritable(folder); }

QString ChooseSettingsPath(const QString& programPath, const QString& configFolder,
                           const std::function<bool(const QString&)>& folderWritable) {
    const QString beside = SettingsPathForProgram(programPath);
    const QFileInfo besideInfo(beside);
    if (folderWritable(besideInfo.absolutePath())) return beside;
    // A settings file someone prepared in a read-only program folder is rewritten in place.
    if (besideInfo.isFile() && besideInfo.isWritable()) return beside;

    QDir().mkpath(configFolder);
    return QDir(configFolder).filePath(besideInfo.fileName());
}

QString InstalledSettingsPath(const QString& programPath, const QString& configFolder) {
    const QString beside = SettingsPathForProgram(programPath);
    const QString own = QDir(configFolder).filePath(QFileInfo(beside).fileName());
    QDir().mkpath(configFolder);
    if (QFileInfo::exists(own) || !QFileInfo(beside).isFile()) return own;
    try {
        WriteFileBytes(own, ReadFileBytes(beside));
    } catch (const VaktoError& error) {
        qCWarning(lcSettings) << "the settings beside the program could not be taken over:" << error.message();
        return beside;
    }
    return own;
}

bool EnterDataFolder(const QString& folder, QString* problem) {
    if (folder.isEmpty()) {
        if (problem != nullptr) *problem = QStringLiteral("no data folder is known for this user");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        if (problem != nullptr) *problem = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        if (problem != nullptr) *problem = QStringLiteral("cannot change to the folder %1").arg(folder);
        return false;
    }
    return true;
}

}  // namespace vakto
