#include "platform/StopRequest.h"

#include <atomic>

namespace vakto::networkwait {

namespace {

// Set from a signal handler and read by the link's thread: a lock-free atomic is safe for both.
std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestStop() noexcept { stopRequested.store(true); }
bool StopRequested() noexcept { return stopRequested.load(); }
void ClearStop() noexcept { stopRequested.store(false); }

}  // namespace vakto::networkwait
