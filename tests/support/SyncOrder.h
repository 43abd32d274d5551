#pragma once

// Reading the record of file operations (platform/FileEvents.h) against the promises of the
// program's files: what is written is synced before the call returns, a new file is synced
// before it is renamed over the old one, and the folder is synced after a file in it was created,
// renamed over or removed. Only operations and paths are looked at, never how a system does them,
// so the same checks hold every system's platform layer.
//
// Where the test program watches the system's own calls (Linux: SystemCalls.h), each data sync,
// folder sync, rename and removal the record notes must also be a call the system was asked, and
// a rename or removal of the files that the system did (by any caller, Qt's too) must be followed
// by a sync of the folder: a sync that the code notes but never asks for is found.
#include "SystemCalls.h"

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
using Calls = std::vector<platform::SystemCall>;

// A path as the record names it: absolute and clean.
inline QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }
inline QString FolderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

// One file, also when the system names it through a link in the folder's path.
inline QString Canonical(const QString& path) {
    const QFileInfo info(Clean(path));
    const QString folder = QFileInfo(info.path()).canonicalFilePath();
    return folder.isEmpty() ? info.filePath() : QDir::cleanPath(folder + u'/' + info.fileName());
}
inline bool SamePath(const QString& a, const QString& b) {
    return Clean(a) == Clean(b) || Canonical(a) == Canonical(b);
}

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
inline std::string Describe(const Calls& calls) {
    std::string out;
    for (const platform::SystemCall& c : calls) {
        out += std::string("  ") + KindName(c.event.kind) + " " + c.event.path.toStdString();
        if (!c.event.to.isEmpty()) out += " -> " + c.event.to.toStdString();
        out += " (before event " + std::to_string(c.programEventsBefore) + ")\n";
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

// What the system's own calls say against the record for the files: every data sync, folder sync,
// rename and removal of them that the record notes was asked of the system after the event before
// it, and every name that the system gave them (a link), renamed onto them or removed is followed
// by a sync of the folder. Empty where the system's calls are not watched.
inline QStringList SystemProblems(const Events& events, const Calls& calls, const QStringList& files) {
    QStringList problems;
    if (!systemcalls::Watching()) {
#ifdef Q_OS_LINUX
        problems << QStringLiteral("the system's calls are not watched: SystemCalls.cpp is not bound");
#endif
        return problems;
    }
    const auto ours = [&](const QString& path) {
        for (const QString& f : files)
            if (SamePath(path, f) || IsTemporaryOf(Canonical(path), Canonical(f))) return true;
        return false;
    };
    const auto folderOfOurs = [&](const QString& folder) {
        for (const QString& f : files)
            if (SamePath(folder, FolderOf(f))) return true;
        return false;
    };
    std::vector<bool> used(calls.size(), false);
    for (size_t i = 0; i < events.size(); ++i) {
        const FileEvent& e = events[i];
        if (e.kind == Kind::Created || e.kind == Kind::Written || e.kind == Kind::Truncated) continue;
        if (e.kind == Kind::FolderSynced ? !folderOfOurs(e.path) : !(ours(e.path) || ours(e.to))) continue;
        // The call comes after the event before this one of its kind and path, and before this.
        size_t after = 0;
        for (size_t j = i; j-- > 0;)
            if (events[j].kind == e.kind && events[j].path == e.path) {
                after = j + 1;
                break;
            }
        bool asked = false;
        for (size_t c = 0; c < calls.size() && !asked; ++c) {
            const FileEvent& call = calls[c].event;
            if (used[c] || call.kind != e.kind || calls[c].programEventsBefore < after ||
                calls[c].programEventsBefore > i || !SamePath(call.path, e.path) ||
                (e.kind == Kind::Renamed && !SamePath(call.to, e.to)))
                continue;
            used[c] = asked = true;
        }
        if (!asked)
            problems << QStringLiteral("%1 %2 is recorded, but the system was not asked (event %3)")
                            .arg(KindName(e.kind), e.path)
                            .arg(i);
    }
    for (size_t c = 0; c < calls.size(); ++c) {
        const FileEvent& call = calls[c].event;
        if (call.kind != Kind::Renamed && call.kind != Kind::Removed && call.kind != Kind::Created) continue;
        const QString name = call.kind == Kind::Renamed ? call.to : call.path;
        if (!ours(call.path) && !ours(name)) continue;
        bool synced = false;
        for (size_t d = c + 1; d < calls.size() && !synced; ++d)
            synced = calls[d].event.kind == Kind::FolderSynced && SamePath(calls[d].event.path, FolderOf(name));
        if (!synced)
            problems << QStringLiteral("the system %1 %2, and its folder was not synced after it (system call %3)")
                            .arg(QLatin1String(KindName(call.kind)), call.path)
                            .arg(c);
    }
    return problems;
}

// What breaks the promises for the files (and the new files of their rewrites) in events, the
// record of the last recording, and in the system's calls of it: empty when all is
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
    // The system's calls of the same recording.
    problems << SystemProblems(events, platform::RecordedSystemCalls(), files);
    return problems;
}

}  // namespace vakto::syncorder
