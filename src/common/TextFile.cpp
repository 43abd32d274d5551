#include "common/TextFile.h"

#include "common/AnsiText.h"
#include "common/VaktoError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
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

namespace {

// True when some byte is one of 0x80 to 0x9F, the only bytes whose Windows-1252 character is not
// the Latin-1 character of the same value. Bytes below 0x80 are skipped eight at a time.
bool HasHighControl(const char* bytes, qsizetype size) {
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, sizeof word);
        if ((word & 0x8080808080808080ULL) == 0) continue;
        for (qsizetype j = i; j < i + 8; ++j)
            if ((static_cast<unsigned char>(bytes[j]) & 0xE0) == 0x80) return true;
    }
    for (; i < size; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xE0) == 0x80) return true;
    return false;
}

// The index of the first CR or LF in [from, to), or to when there is none.
qsizetype LineEnd(const char* bytes, qsizetype from, qsizetype to) {
    const void* lf = std::memchr(bytes + from, '\n', static_cast<size_t>(to - from));
    const qsizetype limit = lf != nullptr ? static_cast<const char*>(lf) - bytes : to;
    const void* cr = std::memchr(bytes + from, '\r', static_cast<size_t>(limit - from));
    return cr != nullptr ? static_cast<const char*>(cr) - bytes : limit;
}

}  // namespace

void ForEachTextLine(const QString& path, const std::function<void(const QString& line)>& visit) {
    constexpr qint64 PieceSize = 64 * 1024;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("Cannot open file"), path, file.errorString());
    QByteArray pending;  // bytes read but not yet handed out as lines
    QString line;
    for (;;) {
        const qsizetype kept = pending.size();
        pending.resize(kept + PieceSize);
        const qint64 got = file.read(pending.data() + kept, PieceSize);
        if (got < 0) Fail(QStringLiteral("Cannot read file"), path, file.errorString());
        pending.resize(kept + got);
        const bool atEnd = got == 0;
        // Every line up to the last LF is complete: a CR before that LF has its end already and
        // nothing read later can join those lines. At the end of the file all of it is complete.
        const qsizetype complete = atEnd ? pending.size() : pending.lastIndexOf('\n') + 1;
        // The lines as SplitLines gives them: CR LF, a lone CR or a lone LF ends a line, and a
        // final line end does not start another line.
        const char* bytes = pending.constData();
        qsizetype start = 0;
        while (start < complete) {
            const qsizetype end = LineEnd(bytes, start, complete);
            const char* text = bytes + start;
            const qsizetype length = end - start;
            // Assigning Latin-1 text reuses the line's buffer once the visitor let go of it.
            if (HasHighControl(text, length))
                line = FromAnsi(QByteArray::fromRawData(text, length));
            else
                line = QLatin1StringView(text, length);
            visit(line);
            start = end + 1;
            if (end < complete && bytes[end] == '\r' && start < complete && bytes[start] == '\n')
                ++start;
        }
        if (complete > 0) pending.remove(0, complete);
        if (atEnd) return;
    }
}

void WriteTextLines(const QString& path, const QStringList& lines, bool inPlaceWhenFolderReadOnly) {
    QSaveFile file(path);
    file.setDirectWriteFallback(inPlaceWhenFolderReadOnly);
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
    const bool existed = FileExists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        Fail(existed ? QStringLiteral("Cannot open file") : QStringLiteral("Cannot create file"), path,
             file.errorString());
    const qint64 oldSize = file.size();
    QByteArray bytes = ToAnsi(line);
    bytes.append("\r\n", 2);
    QString reason;
    if (file.write(bytes) != bytes.size())
        reason = file.errorString();
    else if (flushToDisk && ::fsync(file.handle()) != 0)
        reason = QString::fromLocal8Bit(strerror(errno));
    if (reason.isEmpty()) return;
    // A line that did not go in whole is taken out again: a torn line would run into the next
    // one, and a record that failed must not be left half queued.
    file.resize(oldSize);
    file.close();
    if (!existed) QFile::remove(path);
    Fail(QStringLiteral("Cannot write file"), path, reason);
}

void DeleteFileIfExists(const QString& path) {
    if (!FileExists(path)) return;
    QFile file(path);
    if (!file.remove()) Fail(QStringLiteral("Cannot delete file"), path, file.errorString());
}

}  // namespace vakto
