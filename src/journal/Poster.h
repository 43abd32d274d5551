#pragma once

#include "common/StationState.h"
#include "journal/Journal.h"
#include "journal/JournalView.h"

namespace vakto {

// The one way anything reaches the web page: store in the history, show, queue, count, upload.
class Poster {
public:
    Poster(StationState& state, const Journal& journal, JournalView& view, OutgoingStatus& status,
           QueueUploader& uploader);

    // Throws VaktoError when a journal file cannot be written. A post is whole or absent: a
    // failure on either file leaves both files, the view and the counter as they were (a queue
    // line that fails takes the history line back out), and the error says so.
    void PostMessage(int kind, int code, const QString& text);

private:
    StationState& state_;
    const Journal& journal_;
    JournalView& view_;
    OutgoingStatus& status_;
    QueueUploader& uploader_;
};

}  // namespace vakto
