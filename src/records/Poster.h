#pragma once

#include "common/StationState.h"
#include "records/Journal.h"
#include "records/RecordLine.h"

namespace vakto {

// The one way anything reaches the web page: a record stored in the history with its time and in
// the outgoing queue, and counted. Showing it and uploading it are the caller's next steps.
class Poster {
public:
    Poster(StationState& state, const Journal& journal);

    // Writes the record (postedLive: the flag a blog, log or special record carries), appends it to the history and the queue, each synced, and counts it.
    // Returns the history line. A post is whole or absent: when either file cannot be written,
    // both files and the counter are as they were (a queue line that fails takes the history
    // line back out), and VaktoError says what happened.
    QString Post(const Record& record, bool postedLive);

private:
    StationState& state_;
    const Journal& journal_;
};

}  // namespace vakto
