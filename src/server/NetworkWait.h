#pragma once

#include <functional>

namespace vakto {

// Every blocking wait of the FTP client runs in short slices. Between slices it checks a stop
// request and runs a hook the window may install (to let a close of the window through), so a
// close signal or a close of the window ends any network wait within one second.
namespace networkwait {

// Length of one slice of a wait, in milliseconds.
inline constexpr int SliceMs = 100;

// Asks every running and later network wait to end at once (it fails like a network failure).
// Async-signal-safe: a signal handler may call it. The request stays until ClearStop, since a
// stop is followed by the end of the program.
void RequestStop() noexcept;
bool StopRequested() noexcept;
// Takes a stop request back (tests).
void ClearStop() noexcept;

// Runs between the slices of every network wait; empty by default. The hook must not start
// another network operation.
void SetSliceHook(std::function<void()> hook);
void RunSliceHook();

}  // namespace networkwait
}  // namespace vakto
