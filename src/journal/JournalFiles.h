#pragma once

// The history journal and the outgoing queue live by bare name in the current directory.
namespace vakto {

// Marks every queued blog and log record as delayed (flag 0) in the queue and in the last lines
// of the history. No queue file: nothing happens. Throws VaktoError when a file cannot be read
// or written; a failure on the history leaves the queue already rewritten.
void MarkQueuedDelayed();

}  // namespace vakto
