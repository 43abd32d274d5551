#include "records/JournalLock.h"

#include "platform/Platform.h"

#include <QDir>

namespace vakto {

JournalLock::JournalLock(const QString& folder)
    : folder_(QDir(folder).absolutePath()),
      lock_(std::make_unique<QLockFile>(QDir(folder).filePath(FileName))) {
    // Only a lock whose process is gone is stale; an old lock of a copy that still runs (for
    // days, on a DX-pedition) holds.
    lock_->setStaleLockTime(0);
}

JournalLock::Result JournalLock::TryLock() {
    // The lock file is read when it exists; a FIFO or a device in its place would make that read
    // wait for ever. Such a thing is not this program's lock and is left alone.
    const platform::FileType type = platform::TypeOf(lock_->fileName());
    if (type != platform::FileType::Missing && type != platform::FileType::Regular) return Result::NotPossible;
    if (lock_->tryLock(0)) return Result::Locked;
    switch (lock_->error()) {
    case QLockFile::LockFailedError: return Result::HeldByAnother;
    case QLockFile::NoError: return Result::Locked;
    case QLockFile::PermissionError:
    case QLockFile::UnknownError: return Result::NotPossible;
    }
    return Result::NotPossible;
}

}  // namespace vakto
