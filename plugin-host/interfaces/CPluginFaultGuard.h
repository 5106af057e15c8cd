// CPluginFaultGuard: plug-in code that runs outside the host's calls into
// it is guarded too.
//
// A plug-in leaves code behind that runs later without a call of the host
// around it: the procedure of a window it made (a modeless dialog, a tool
// window), a timer procedure, a window it subclassed, a thread it started.
//  - The user-interface thread: the framework's message loop dispatches
//    every message through Dispatch, which runs it inside a fault trap, and
//    so do the system's own modal loops (message boxes, dialog boxes, menus)
//    through a message filter hook: it dispatches their messages other than
//    keyboard and mouse input itself. A fault there that CFaultBlame puts on
//    a plug-in ends the dispatch of that message and the plug-in's windows
//    are destroyed; when the message was for a window (or a timer) of the
//    plug-in's, the rest of what it left of the thread's windows is put
//    back too (a snapshot is taken for those messages only).
//    A fault in the host's own code is not answered: the program ends as it
//    would without the guard.
//  - Other threads: a fault that no handler of the thread takes, in the code
//    of a plug-in library, on a thread whose start routine lies in one, or
//    with a plug-in's code on the thread's stack, ends that thread alone
//    (CThreadFaultFilter). Locks the thread held stay held.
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
    // A plug-in's code faulted outside a call of its own (any thread).
    static void Report(HMODULE module);
    // WM_PLUGIN_FAULT_MESSAGE on the user-interface thread; false for
    // other messages.
    static bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
};
