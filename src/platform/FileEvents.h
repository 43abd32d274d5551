#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <vector>

// A record of what the durable file operations did, in the order they did it: files created,
// writes, truncations, data syncs, folder syncs, renames and removals. Tests switch it on to hold
// the program to the order it promises (a line on the disk before Send returns, a rewrite's new
// file synced before it is renamed, a folder synced after a file in it was made, renamed over or
// removed).
//
// The functions of each system's platform file call the Note functions below as they finish an
// operation; only what the system did is recorded, a failed call is not. Off unless a test
// switches it on: then every Note costs one relaxed atomic load and nothing else.
namespace vakto::platform {

struct FileEvent {
    enum class Kind { Created, Written, Truncated, DataSynced, FolderSynced, Renamed, Removed };
    Kind kind;
    // Absolute and clean. The file (for a data sync or a write, the file the descriptor was
    // opened on, empty when it was opened before the recording began); for FolderSynced the
    // folder; for Renamed the old name.
    QString path;
    QString to;  // Renamed: the new name
};

// Clears what was recorded and starts recording.
void StartRecordingFileEvents();
// Stops recording; what was recorded stays until the next start.
void StopRecordingFileEvents();
// What was recorded since the start, oldest first.
std::vector<FileEvent> RecordedFileEvents();

// What the system itself was asked while the recording ran, for a test program that watches the
// C library's calls (Linux: tests/support/SystemCalls.cpp): data syncs, folder syncs, new names
// (links, as Created), renames and removals of any part of the program, Qt's included, with the
// paths the system knew the descriptors by. Kept apart from the program's record;
// programEventsBefore places a call in it: the number of the program's events recorded before
// the call.
struct SystemCall {
    FileEvent event;
    std::size_t programEventsBefore;
};
std::vector<SystemCall> RecordedSystemCalls();
// Adds a call the system was asked, when recording.
void NoteSystemCall(FileEvent::Kind kind, const QString& path, const QString& to = {});

// Switches the recording on for a scope, and off again at its end.
class FileEventRecording {
public:
    FileEventRecording() { StartRecordingFileEvents(); }
    ~FileEventRecording() { StopRecordingFileEvents(); }
    FileEventRecording(const FileEventRecording&) = delete;
    FileEventRecording& operator=(const FileEventRecording&) = delete;
    std::vector<FileEvent> Events() const { return RecordedFileEvents(); }
};

// --- Called by the platform functions -----------------------------------------------------------

namespace fileevents_detail {
extern std::atomic<bool> recording;
void Opened(int fd, const QString& path, bool created);
void Closing(int fd);
void OnDescriptor(FileEvent::Kind kind, int fd);
void OnPath(FileEvent::Kind kind, const QString& path, const QString& to = {});
}  // namespace fileevents_detail

inline bool RecordingFileEvents() noexcept {
    return fileevents_detail::recording.load(std::memory_order_relaxed);
}

// A file was opened (created: the open made it); returns fd. A failed open (fd < 0) is no event.
inline int NoteOpened(int fd, const QString& path, bool created) {
    if (fd >= 0 && RecordingFileEvents()) fileevents_detail::Opened(fd, path, created);
    return fd;
}
// The descriptor is about to be closed.
inline void NoteClosing(int fd) {
    if (RecordingFileEvents()) fileevents_detail::Closing(fd);
}
// Each returns error, and records the operation when error is 0.
inline int NoteWritten(int fd, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnDescriptor(FileEvent::Kind::Written, fd);
    return error;
}
inline int NoteTruncated(int fd, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnDescriptor(FileEvent::Kind::Truncated, fd);
    return error;
}
inline int NoteDataSynced(int fd, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnDescriptor(FileEvent::Kind::DataSynced, fd);
    return error;
}
// path: the file whose folder was synced.
inline int NoteFolderSynced(const QString& path, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnPath(FileEvent::Kind::FolderSynced, path);
    return error;
}
inline int NoteRenamed(const QString& from, const QString& to, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnPath(FileEvent::Kind::Renamed, from, to);
    return error;
}
inline int NoteRemoved(const QString& path, int error) {
    if (error == 0 && RecordingFileEvents()) fileevents_detail::OnPath(FileEvent::Kind::Removed, path);
    return error;
}

}  // namespace vakto::platform
