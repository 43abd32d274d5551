#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace vakto {

// One copy of the program per journal folder: two copies on one folder would each remove the
// queue after their own confirmed store, and with it a record the other had just queued. The
// lock is the file "Vakto.lock" in the folder, held while the program runs and removed when it
// ends; a lock left by a program that crashed is taken over (its process no longer runs).
class JournalLock {
public:
    static inline const QString FileName = QStringLiteral("Vakto.lock");

    enum class Result {
        Locked,         // this copy works on the folder
        HeldByAnother,  // another running copy works on it
        NotPossible,    // no lock can be made there (a read-only folder): nothing can be written
                        // there either, so the copy runs without one
    };

    explicit JournalLock(const QString& folder);
    Result TryLock();
    // The folder, as a message names it.
    QString Folder() const { return folder_; }

private:
    QString folder_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace vakto
