// CPluginFaultGuard: plug-in code that runs outside the host's calls into
// it is guarded too.
//
// A plug-in leaves code behind that runs later without a call of the host
// around it: the procedure of a window it made (a modeless dialog, a tool
// window), a timer procedure, a window it subclassed, a thread it started.
//  - The user-interface thread: the framework's message loop handles every
//    message (its key pre-processing, short-cuts and dispatch) through
//    RunStep, inside a fault trap. The system's own modal loops go through
//    a message filter hook. A dialog box's or message box's loop (and the
//    other loops that take a message from the queue before the filter sees
//    it) has the hook dispatch, inside a trap, what the loop would dispatch
//    itself: every message but input, and input to a plug-in's window that
//    is no dialog's. A menu's loop takes the message from the queue only
//    after the filter: what it would dispatch is deferred and dispatched
//    inside a trap just after (CMenuLoopDispatch), so that every message is
//    handled once, in the order it came (what is deferred goes before any
//    other message the guard dispatches). A plug-in's procedure over the
//    message's window or its top-level window, when that is a framework
//    window, gets a trap of its own (CSubclassCover): what the editor's
//    code sends there faults without cutting the editor's work short.
//    A fault that CFaultBlame puts on a plug-in ends the innermost trapped
//    step and the plug-in's windows are destroyed; when the message was for
//    a window (or a timer) of the plug-in's, the rest of what it left of
//    the thread's windows is put back too (a snapshot is taken for those
//    messages only).
//    A fault in the host's own code is not answered: the program ends as it
//    would without the guard.
//  - Other threads: a fault that no handler of the thread takes, in the code
//    of a plug-in library, on a thread whose start routine lies in one, or
//    on a thread the host did not start with a plug-in's code on the
//    thread's stack, ends that thread alone (CThreadFaultFilter). A fault
//    of the host's own code on a thread the host started (its foreground
//    thread of background operations included) is the host's: the program
//    ends. Locks the thread held stay held.
// Either way the plug-in is reported: Report marks its library faulted,
// records the report on the library's entry (CPluginModules) and posts a
// message (WM_PLUGIN_FAULT_MESSAGE) to the user-interface thread. The
// message only says that reports are waiting (anyone may post it): for each
// report recorded, HandleMessage destroys the library's windows there, notes
// the fault on its plug-ins and hands each to
// IPluginDocumentAccess::PluginError (disabled, with the user told), unless
// it is already invalid. A timer procedure of a faulted library is not
// called again.
//
// One guard at a time (the host's): Install on the user-interface thread,
// Uninstall (with the same access object) before the access object goes.
#pragma once

#include "base/WinApi.h"

class IPluginDocumentAccess;

constexpr UINT WM_PLUGIN_FAULT_MESSAGE = WM_USER + 7;

class CPluginFaultGuard {
public:
    static void Install(IPluginDocumentAccess& access);
    static void Uninstall(IPluginDocumentAccess& access);

    // Runs DispatchMessageW(msg) inside a trap; true when a fault ended it.
    static bool Dispatch(const MSG& msg);
    // The framework loop's dispatcher: runs step(argument), the handling of
    // `msg`, inside a trap; true when a fault ended it.
    static bool RunStep(const MSG& msg, void (*step)(void*), void* argument);
    // A plug-in's code faulted outside a call of its own (any thread).
    static void Report(HMODULE module);
    // WM_PLUGIN_FAULT_MESSAGE on the user-interface thread; false for
    // other messages.
    static bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
};
