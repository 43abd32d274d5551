#include "server/NetworkWait.h"

#include <csignal>

namespace vakto::networkwait {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
// A hook that ends up in another wait runs no hook of its own there.
bool inHook = false;

}  // namespace

void RequestStop() noexcept { stopRequested = 1; }
bool StopRequested() noexcept { return stopRequested != 0; }
void ClearStop() noexcept { stopRequested = 0; }

void SetSliceHook(std::function<void()> hook) { Hook() = std::move(hook); }

void RunSliceHook() {
    if (inHook || !Hook()) return;
    inHook = true;
    try {
        Hook()();
    } catch (...) {
        inHook = false;
        throw;
    }
    inHook = false;
}

}  // namespace vakto::networkwait
