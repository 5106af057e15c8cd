// The plug-in fault guard (this folder): what keeps the editor and the
// user's text alive when plug-in code faults.
//
// What it covers:
//  - Every call into a plug-in (CPluginCall, in a CFaultTrap): a hardware
//    fault, an exception the plug-in leaves unhandled, or a return with the
//    stack pointer off (CheckedCall) fails the call as if it had thrown;
//    the library is marked faulted (CPluginModules) and none of its code
//    runs again; what the fault left of the thread's windows is put back
//    (CThreadWindowSnapshot). A second call into a plug-in or a document
//    that a call already uses is refused (CPluginCallGuard).
//  - Plug-in code left running after its call (CPluginFaultGuard): window
//    and timer procedures, in every step of the editor's message loop and
//    in what the system's modal loops hand out (a menu's loop through
//    CMenuLoopDispatch, keeping the order of posted messages); a plug-in's
//    procedures over a window of the editor's, each in a trap of its own
//    (CSubclassCover); threads a plug-in started (CThreadFaultFilter ends
//    such a thread alone).
//  - Whose fault (CFaultBlame): the plug-in whose code faulted, or that
//    called what faulted, or whose window the message was for; on a thread
//    a plug-in may have started, also one with a return address on the
//    stack. A fault of the editor's own code is the editor's: the program
//    ends, as it would without plug-ins.
//
// What it does not cover: a plug-in call that never returns (the window
// hangs); locks held by code that faulted (they stay held); messages the
// system or another thread sends to a plug-in's window while the editor
// waits for input, and a plug-in's hook procedures (Wine swallows a fault
// there before any guard sees it); input a dialog's loop hands to a
// plug-in's own dialog, and a fifth procedure over a window of the
// editor's (guarded only as part of the step around them).
//
// CPluginCall: the one wrapper around every call into plug-in code (every
// export, and every host function run for a worker through Invoke), and the
// boundary that every host function keeps.
//
// Why the stack walk: a host function called by a plug-in may fail. Thrown
// back through the plug-in's frames, the exception unwinds them and reaches
// the wrapper, which is what a plug-in built with unwind information expects
// (its destructors run, its catch-and-rethrow works). A frame without unwind
// information (plain C built without tables, other compilers) would make the
// unwinder call terminate(). So a host function catches everything itself,
// and before rethrowing walks the stack with _Unwind_Backtrace: only when the
// walk reaches the innermost wrapper of this thread does it rethrow.
// Otherwise the error is recorded on that wrapper, the host function returns
// a zero result, and the wrapper fails the call when the export returns.
//
// Wrappers form a per-thread stack (nested message loops nest calls). On a
// thread without a wrapper (a plug-in's own thread) a host error is thrown
// as usual.
//
// Faults: the call runs inside a CFaultTrap, so a hardware fault or any
// other exception that the plug-in leaves unhandled (see CFaultTrap) fails
// the call like an exception, with Faulted() set. So does a CPluginFault (a
// plug-in that broke its calling convention, see CheckedCall). A faulted
// plug-in's state is unknown: its caller must never run its code again.
// What the fault left of the thread's windows is put back first
// (CThreadWindowSnapshot), and the library is marked faulted
// (CPluginModules).
//
// Whose fault (CFaultBlame): the wrapper knows the library of the plug-in
// it calls. A fault in another plug-in's code that ends this call (a window
// of the other plug-in, sent a message while this call runs) fails the call
// with Interrupted() set instead: the other plug-in is reported
// (CPluginFaultGuard::Report) and this one is not to blame.
//
// The first error is kept: an error a host function recorded, an exception
// out of the call, or the fault, whichever came first; a later one never
// replaces it (a fault still sets Faulted()).
#pragma once

#include "base/WinApi.h"

#include <exception>
#include <string>
#include <type_traits>

class CPluginCall {
public:
    // `module`: the library of the plug-in called (null when not known yet,
    // as while it is loaded: every fault in the call is then its own).
    explicit CPluginCall(HMODULE module = nullptr);
    ~CPluginCall();
    CPluginCall(const CPluginCall&) = delete;
    CPluginCall& operator=(const CPluginCall&) = delete;

    // Runs `call` (the export call) on this wrapper. True when it failed:
    // an exception left it, it faulted, or a host function recorded an
    // error. The first error is kept for ErrorText() / Rethrow().
    template <class F> bool Run(F&& call) {
        using T = std::remove_reference_t<F>;
        return RunThunk(&Invoke<T>, const_cast<void*>(static_cast<const void*>(&call)));
    }
    bool Failed() const { return static_cast<bool>(error); }
    // The plug-in called faulted in the call (an exception it left
    // unhandled, a hardware fault among them) or broke its calling
    // convention, whether or not that was the first error.
    bool Faulted() const { return faulted; }
    // Another plug-in's fault ended the call.
    bool Interrupted() const { return interrupted; }
    // The text of the first error ("" for a foreign exception).
    std::string ErrorText() const;
    // Throws the first error (0.0 hands it on to its caller).
    void Rethrow() const;

    // False when the error was recorded on the innermost wrapper: the
    // caller returns a zero result instead of throwing.
    static bool MayThrow();
    static void Record(std::exception_ptr error);
    static CPluginCall* Innermost();

    // A walk that meets no wrapper frame counts as a frame without unwind
    // information. Tests count the walks that stopped short.
    static int ContainedErrors();

private:
    template <class F> static void Invoke(void* call) { (*static_cast<F*>(call))(); }
    bool RunThunk(void (*thunk)(void*), void* call);

    CPluginCall* outer;
    HMODULE module;
    // The frame address of RunThunk while it runs: a walk that reaches a
    // frame above it has unwound every plug-in frame in between.
    void* frame = nullptr;
    std::exception_ptr error;
    bool faulted = false;
    bool interrupted = false;
};

// The boundary of one host function: runs `body`, and on an exception either
// rethrows it (the walk reached the wrapper) or records it and returns R().
template <class R, class F> R HostBoundary(F&& body) {
    std::exception_ptr error;
    try {
        return body();
    } catch (...) {
        error = std::current_exception();
    }
    if (CPluginCall::MayThrow())
        std::rethrow_exception(error);
    CPluginCall::Record(error);
    if constexpr (std::is_void_v<R>)
        return;
    else
        return R();
}

// The text of a caught exception: fw::Exception and tlib::TException (in
// code page 1252), or "" for anything else.
std::string ExceptionText(std::exception_ptr error);
