// CThreadFaultFilter: a fault that nothing on its thread handled, on a
// thread other than the user-interface thread and outside any trap, ends
// that thread alone when it is a plug-in's fault. The user-interface
// thread is never ended that way (the program would live on without its
// windows): a fault there outside any trap is the host's, whatever lies on
// its stack.
//
// Whose fault: the plug-in library that holds the faulting instruction;
// else the one that holds the thread's start routine (a thread the plug-in
// started itself); else, on a thread that the host did not start, the
// innermost plug-in library with code on the thread's stack.
//
// The host started a thread whose start routine lies in one of the
// program's own modules, the executable, Inkwell.dll and Framework.dll
// (CreateThread with a routine of the host's: the foreground thread of
// background operations, the file watcher's thread, the editor control's
// search workers) or that marked
// itself as the host's (CHostThread: the host's threads started through
// the C runtime). Plug-in code runs there only inside a call's trap, which
// answers its faults; what a finished call leaves in the stack's memory
// (its return addresses), and what every plug-in library's thread attach
// code leaves at a thread's start, lies beneath the host's later frames,
// where an uninitialised buffer of the host's holds it. No scan of that
// stack is taken for the plug-in's frames: a fault of the host's own code
// there is the host's.
//
// The scan serves the other threads, which a plug-in may have started:
// those started through the C runtime (_beginthreadex, std::thread: their
// start routine is the runtime's) and by the system. The stack is read
// word by word from the fault's stack pointer up to the stack's base, as
// the thread's own information block gives them, and nothing outside that
// range: a word that points just past a call instruction in the code of a
// plug-in library is a return address into it (the library's code is read
// under a fault trap: it may be on its way out). A plug-in function's
// address held by the host (a thread's argument, a callback) is no return
// address. That needs no frame pointers (plug-ins built with optimisation
// keep none, and neither does the MinGW runtime: a walk of the frame
// pointer chain misses the plug-in behind a fault in a runtime function),
// and it finds the plug-in behind a thread that the C runtime started for
// it and that faulted in a runtime function (strlen of a bad pointer).
// What lies below the stack pointer (frames that have returned) is never
// read. A thread with no plug-in code on its stack is the host's.
//
// A fault that is the host's goes on to the filter that was there before,
// and the program ends as it would without the guard, with the fault's code
// as its exit status.
//
// A stack overflow that is the host's (by the same rules; inside a trap,
// one the trap leaves: the policy put it on the host, and no handler of the
// called code's own lies between) ends the program at once from a vectored
// handler, with the overflow's code, before the unhandled-exception path
// runs: that path (the filters, the system's start of a debugger) needs
// more stack than an overflowed thread has left. Under Wine a second
// overflow there ends the faulting thread alone, silently: the program
// then lives on without it, or, once any other thread has run, ends with
// exit status 0 when that thread was the last. The handler itself needs
// little stack; an overflow that leaves too little even for the exception's
// dispatch is beyond any handler.
//
// How the thread ends: the filter continues the thread at a stub, on what is
// left of its stack below its outermost structured handler record (the one
// nearest the stack's base: the thread's start). The stub first makes that
// record the head of the thread's handler chain (the records in between lie
// in the abandoned frames, which the stub's own frames overwrite), destroys
// the thread's windows of the plug-in without running their code, reports
// the plug-in (CPluginFaultGuard::Report) and calls ExitThread. A second
// fault while the thread ends (in a library's thread detach code) ends it at
// once. Locks the thread held stay held.
#pragma once

#include "base/WinApi.h"

class CThreadFaultFilter {
public:
    // Once for the process; `uiThread`'s faults are left alone (its stack
    // overflows outside a trap end the program).
    static void Install(DWORD uiThread);

    // The plug-in library at fault for a fault on this thread, or null.
    static HMODULE Culprit(const EXCEPTION_RECORD& record, const CONTEXT& context);
    // Whether the host started this thread, whose start routine is `start`
    // (null when unknown).
    static bool IsHostThread(const void* start);
    // The innermost plug-in library with code on this thread's stack from
    // `stackPointer` up to the stack's base, or null.
    static HMODULE PluginOnStack(uintptr_t stackPointer);
};
