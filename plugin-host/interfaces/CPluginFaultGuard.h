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
//    a plug-in ends the dispatch of that message; what it left of the
//    thread's windows is put back, and the plug-in's windows are destroyed.
//    A fault in the host's own code is not answered: the program ends as it
//    would without the guard.
//  - Other threads: a fault that no handler of the thread takes, in the code
//    of a plug-in library or on a thread whose start routine lies in one (a
//    thread the plug-in started), ends that thread alone: the top-level
//    exception filter sends it to a stub that destroys the thread's windows
//    of the plug-in and calls ExitThread. Locks the thread held stay held.
// Either way the plug-in is reported: Report marks its library faulted and
// posts a message (WM_PLUGIN_FAULT_MESSAGE) to the user-interface thread,
// where HandleMessage destroys its windows there, notes the fault on the
// plug-in and hands it to IPluginDocumentAccess::PluginError (disabled, with
// the user told), unless it is already invalid. A timer procedure of a
// faulted library is not called again.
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
