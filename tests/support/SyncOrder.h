#pragma once

// Reading the record of file operations (platform/FileEvents.h) against the promises of the
// program's files: what is written is synced before the call returns, a new file is synced
// before it is renamed over the old one, and the folder is synced after a file in it was created,
// renamed over or removed. Only operations and paths are looked at, never how a system does them,
// so the same checks hold every system's platform layer.
#include "common/TextFile.h"
#include "platform/FileEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <vector>

namespace vakto::syncorder {

using platform::FileEvent;
using Kind = FileEvent::Kind;
using Events = std::vector<FileEvent>;

// A path as the record names it: absolute and clean.
inline QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
inline QString FolderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

// A new file that a rewrite of file makes beside it.
inline bool IsTemporaryOf(const QString& path, const QString& file) {
    const QFileInfo info(file);
    return FolderOf(path) == FolderOf(file) &&
           QFileInfo(path).fileName().startsWith(TemporaryFilePrefix + info.fileName() + u'.');
}

inline const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::Created: return "created";
    case Kind::Written: return "written";
    case Kind::Truncated: return "truncated";
    case Kind::DataSynced: return "data synced";
    case Kind::FolderSynced: return "folder synced";
    case Kind::Renamed: return "renamed";
    case Kind::Removed: return "removed";
    }
    return "?";
}

// The record as lines, for a failure message.
inline std::string Describe(const Events& events) {
    std::string out;
    for (const FileEvent& e : events) {
        out += std::string("  ") + KindName(e.kind) + " " + e.path.toStdString();
        if (!e.to.isEmpty()) out += " -> " + e.to.toStdString();
        out += "\n";
    }
    return out;
}

// The first event of kind on path at or after from; -1 when there is none.
inline int Find(const Events& events, Kind kind, const QString& path, int from = 0) {
    const QString clean = Clean(path);
    for (int i = std::max(from, 0); i < static_cast<int>(events.size()); ++i)
        if (events[static_cast<size_t>(i)].kind == kind && events[static_cast<size_t>(i)].path == clean) return i;
    return -1;
}
inline int Count(const Events& events, Kind kind, const QString& path) {
    int n = 0;
    for (int i = Find(events, kind, path); i >= 0; i = Find(events, kind, path, i + 1)) ++n;
    return n;
}

// What breaks the promises for the files (and the new files of their rewrites): empty when all is
// kept. Every write or cut of such a file is followed by a data sync of it before it is renamed
// and before the record ends; every creation, rename onto it and removal of it is followed by a
// sync of its folder.
inline QStringList Problems(const Events& events, const QStringList& files) {
    QStringList problems;
    const auto ours = [&](const QString& path) {
        for (const QString& f : files)
            if (path == Clean(f) || IsTemporaryOf(path, f)) return true;
        return false;
    };
    const int size = static_cast<int>(events.size());
    for (int i = 0; i < size; ++i) {
        const FileEvent& e = events[static_cast<size_t>(i)];
        const QString at = QStringLiteral(" (event %1)").arg(i);
        switch (e.kind) {
        case Kind::Written:
        case Kind::Truncated: {
            if (!ours(e.path)) break;
            const int synced = Find(events, Kind::DataSynced, e.path, i + 1);
            const int renamed = Find(events, Kind::Renamed, e.path, i + 1);
            if (synced < 0 || (renamed >= 0 && renamed < synced))
                problems << QStringLiteral("%1 %2 is not synced after it%3").arg(KindName(e.kind), e.path, at);
            break;
        }
        case Kind::Created:
        case Kind::Removed:
            if (ours(e.path) && Find(events, Kind::FolderSynced, FolderOf(e.path), i + 1) < 0)
                problems << QStringLiteral("the folder of %1 is not synced after it was %2%3")
                                .arg(e.path, KindName(e.kind), at);
            break;
        case Kind::Renamed:
            if ((ours(e.path) || ours(e.to)) && Find(events, Kind::FolderSynced, FolderOf(e.to), i + 1) < 0)
                problems << QStringLiteral("the folder of %1 is not synced after the rename onto it%2").arg(e.to, at);
            break;
        case Kind::DataSynced:
        case Kind::FolderSynced: break;
        }
    }
    return problems;
}

}  // namespace vakto::syncorder
