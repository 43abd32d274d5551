#pragma once

namespace vakto {

// Makes the running program safe to hold the server password: no core file (it would hold the
// password typed this run), no attaching a debugger or tracer from another process of the user
// (PR_SET_DUMPABLE 0, as password managers do), and a write past a file-size limit fails like a
// full disk instead of killing the program in the middle of a line (SIGXFSZ ignored). Called
// first thing in main.
void HardenProcess();

}  // namespace vakto
