#pragma once

// The C library's file calls of the whole test program, the platform layer's and Qt's alike, as
// the system saw them: on Linux SystemCalls.cpp defines fsync, fdatasync, rename, renameat,
// renameat2, linkat (a new name: Created), unlink and unlinkat in the test program itself, hands
// each to the C library's own and, while the record of file operations runs, adds it to
// platform::RecordedSystemCalls() with the paths of its descriptors (as /proc/self/fd names them
// at the call). Elsewhere nothing is watched.
#include <QtGlobal>

namespace vakto::systemcalls {

#ifdef Q_OS_LINUX
// Every call of those names in the program, Qt's included, reaches the watching functions: the
// dynamic linker bound each name to them.
bool Watching();
#else
inline bool Watching() { return false; }
#endif

}  // namespace vakto::systemcalls
