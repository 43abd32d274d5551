#include "platform/FileEvents.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <mutex>

namespace vakto::platform {

namespace fileevents_detail {

std::atomic<bool> recording{false};

namespace {

// The link's thread closes its sockets while the journal writes: one lock for all.
std::mutex lock;
std::vector<FileEvent> events;
std::vector<SystemCall> systemCalls;
// The file each descriptor opened since the start was opened on.
std::map<int, QString> openFiles;

QString Clean(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

}  // namespace

void Opened(int fd, const QString& path, bool created) {
    const QString file = Clean(path);
    const std::lock_guard guard(lock);
    if (!recording.load()) return;
    openFiles[fd] = file;
    if (created) events.push_back({FileEvent::Kind::Created, file, {}});
}

void Closing(int fd) {
    const std::lock_guard guard(lock);
    openFiles.erase(fd);
}

void OnDescriptor(FileEvent::Kind kind, int fd) {
    const std::lock_guard guard(lock);
    if (!recording.load()) return;
    const auto open = openFiles.find(fd);
    events.push_back({kind, open == openFiles.end() ? QString() : open->second, {}});
}

void OnPath(FileEvent::Kind kind, const QString& path, const QString& to) {
    const QString file = kind == FileEvent::Kind::FolderSynced ? QDir::cleanPath(QFileInfo(path).absolutePath())
                                                               : Clean(path);
    const QString renamedTo = to.isEmpty() ? QString() : Clean(to);
    const std::lock_guard guard(lock);
    if (!recording.load()) return;
    if (kind == FileEvent::Kind::Renamed) {
        for (auto& [fd, name] : openFiles)
            if (name == file) name = renamedTo;
    }
    events.push_back({kind, file, renamedTo});
}

}  // namespace fileevents_detail

void StartRecordingFileEvents() {
    const std::lock_guard guard(fileevents_detail::lock);
    fileevents_detail::events.clear();
    fileevents_detail::systemCalls.clear();
    fileevents_detail::openFiles.clear();
    fileevents_detail::recording.store(true);
}

void StopRecordingFileEvents() {
    const std::lock_guard guard(fileevents_detail::lock);
    fileevents_detail::recording.store(false);
    fileevents_detail::openFiles.clear();
}

std::vector<FileEvent> RecordedFileEvents() {
    const std::lock_guard guard(fileevents_detail::lock);
    return fileevents_detail::events;
}

std::vector<SystemCall> RecordedSystemCalls() {
    const std::lock_guard guard(fileevents_detail::lock);
    return fileevents_detail::systemCalls;
}

void NoteSystemCall(FileEvent::Kind kind, const QString& path, const QString& to) {
    if (!RecordingFileEvents()) return;
    const std::lock_guard guard(fileevents_detail::lock);
    if (!fileevents_detail::recording.load()) return;
    fileevents_detail::systemCalls.push_back({{kind, path, to}, fileevents_detail::events.size()});
}

}  // namespace vakto::platform
