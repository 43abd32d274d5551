#pragma once

#include "common/StationState.h"
#include "records/Journal.h"

namespace vakto {

// The one way anything reaches the web page: a record stored in the history with its time and in
// the outgoing queue, and counted. Showing it and uploading it are the caller's next steps.
class Poster {
public:
    Poster(StationState& state, const Journal& journal);

    // Builds the record (flag: the connection's state the record carries, for blog, log and
    // special records), appends it to the history and the queue, each synced, and counts it.
    // Returns the history line. A post is whole or absent: when either file cannot be written,
    // both files and the counter are as they were (a queue line that fails takes the history
    // line back out), and VaktoError says what happened.
    QString PostMessage(int kind, int code, const QString& text, int flag);

private:
    StationState& state_;
    const Journal& journal_;
};

}  // namespace vakto
