#pragma once


namespace vakto {

// Every blocking wait of the FTP client runs in short slices. Between slices it checks a stop
// request, so a close signal or a close of the window ends any network wait within one slice.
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

}  // namespace networkwait
}  // namespace vakto
