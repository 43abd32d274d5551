#include "common/TextFile.h"

#include "common/AnsiText.h"
#include "common/VaktoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vakto {
namespace {

[[noreturn]] void Fail(const QString& what, const QString& path, const QString& reason) {
    throw VaktoError(QStringLiteral("%1 \"%2\". %3").arg(what, path, reason));
}

}  // namespace

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

QStringList ReadTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("Cannot open file"), path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) Fail(QStringLiteral("Cannot read file"), path, file.errorString());
    return SplitLines(bytes);
}

void WriteTextLines(const QString& path, const QStringList& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) Fail(QStringLiteral("Cannot create file"), path, file.errorString());
    const QByteArray bytes = JoinLinesCrLf(lines);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Fail(QStringLiteral("Cannot write file"), path, reason);
    }
    if (!file.commit()) Fail(QStringLiteral("Cannot write file"), path, file.errorString());
}

void AppendTextLine(const QString& path, const QString& line, bool flushToDisk) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        Fail(FileExists(path) ? QStringLiteral("Cannot open file") : QStringLiteral("Cannot create file"), path,
             file.errorString());
    QByteArray bytes = ToAnsi(line);
    bytes.append("\r\n", 2);
    if (file.write(bytes) != bytes.size() || !file.flush())
        Fail(QStringLiteral("Cannot write file"), path, file.errorString());
    if (flushToDisk && ::fsync(file.handle()) != 0)
        Fail(QStringLiteral("Cannot write file"), path, QString::fromLocal8Bit(strerror(errno)));
}

void DeleteFileIfExists(const QString& path) {
    if (!FileExists(path)) return;
    QFile file(path);
    if (!file.remove()) Fail(QStringLiteral("Cannot delete file"), path, file.errorString());
}

}  // namespace vakto
