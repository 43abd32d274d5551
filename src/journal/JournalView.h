#pragma once

#include <QString>

// What the posting pipeline and the server connection need of the main window.
namespace vakto {

class JournalView {
public:
    virtual ~JournalView() = default;
    // Shows a history line: a row at the top of its column, or the information line, or the
    // refresh check marks.
    virtual void ShowRecord(const QString& historyLine) = 0;
};

class OutgoingStatus {
public:
    virtual ~OutgoingStatus() = default;
    // "Outgoing pending" while the queue file exists, else "Outgoing OK".
    virtual void UpdateOutgoingStatus() = 0;
};

class QueueUploader {
public:
    virtual ~QueueUploader() = default;
    // Uploads the queue when logged in; handles every network failure itself.
    virtual void UploadQueue() = 0;
};

}  // namespace vakto
