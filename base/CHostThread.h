// CHostThread: the threads that the program starts itself through the C
// runtime (std::thread, _beginthreadex) say so. Their start routine is the
// runtime's, as is that of a thread a plug-in starts through the runtime;
// the plug-in fault guard looks for a plug-in's code on the stack of a
// faulting thread only where neither such a mark nor a start routine of the
// program's own says that the program started it (a fault there is then
// the program's, and ends it). Every start routine of such a thread marks
// it first thing (StartThreadOnce does).
//
// The mark is a slot of the system's thread-local storage, read from an
// exception filter: IsMarked takes no lock and allocates nothing. The base
// library is linked into every module on its own, so each module has its
// own mark; the guard reads the program's (the executable's). A library of
// the program's that starts threads (the editor control) starts them with
// CreateThread and a routine of its own instead, which the guard knows.
#pragma once

namespace Codex {

class CHostThread {
public:
    // This thread is one the program started. Nothing happens when the
    // system has no slot to give.
    static void Mark();
    // Whether this thread was marked. Any thread, in exception filters too.
    static bool IsMarked();
};

} // namespace Codex
