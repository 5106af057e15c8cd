// CThreadWindowSnapshot: what a fault must put back of the calling thread's
// windows.
//
// A fault ends a call by jumping over every frame in between. A modal loop
// that ran there (a dialog box, a message box, a menu) never ends, and what
// it would have undone on its way out stays: its owner and the program's
// other windows disabled, the mouse captured, the menu mode on, and its
// window on screen with a procedure that runs the faulted code again at its
// next message.
//
// Taken when a call begins, the snapshot notes the thread's top-level
// windows and which of them take input, the active window and the control
// with the focus. Restore, after a fault:
//  - every window of the thread made since (not the framework's own) and
//    every window whose procedure lies in the faulted library is given a
//    harmless procedure and destroyed: for it and every window inside it,
//    a procedure that is not the system's own becomes DefWindowProcW (a
//    dialog's DefDlgProcW, and its dialog procedure none). The system's own
//    (menus, message boxes, controls) stay, to clean up after themselves.
//    A framework window that the library subclassed gets the framework's
//    procedure back;
//  - the windows that took input when the snapshot was taken are enabled;
//  - the mouse capture is released and the menu mode is ended;
//  - the window that was active is activated again with the focus where it
//    was (unless another program has come to the front meanwhile).
//
// One thread: the snapshot is restored on the thread that took it.
#pragma once

#include "base/WinApi.h"

#include <vector>

class CThreadWindowSnapshot {
public:
    // `take` false notes nothing (it costs a few calls into the system):
    // Restore then puts back only what needs no notes (the faulted
    // library's windows, the mouse, the menu).
    explicit CThreadWindowSnapshot(bool take = true);
    CThreadWindowSnapshot(const CThreadWindowSnapshot&) = delete;
    CThreadWindowSnapshot& operator=(const CThreadWindowSnapshot&) = delete;

    // `faulted` is the library whose code faulted (null when not known).
    void Restore(HMODULE faulted) const;

    // Gives every window of this thread whose procedure lies in `module` a
    // harmless procedure and destroys it (a framework window gets its own
    // procedure back instead). No window of `module` is called again.
    // `frameworkThread`: false on a thread that has no framework windows
    // (the framework's records are not read there).
    static void DestroyWindowsOf(HMODULE module, bool frameworkThread = true);
    // The plug-in library whose procedure (or dialog procedure) handles the
    // window's messages, or null.
    static HMODULE PluginOf(HWND window);

private:
    struct SWindow {
        HWND window;
        bool enabled;
    };
    bool taken;
    std::vector<SWindow> windows;
    HWND active = nullptr;
    HWND focus = nullptr;
};
