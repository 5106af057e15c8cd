// CSubclassCover: a window of the editor's that a plug-in subclassed gets a
// trap around the plug-in's procedure.
//
// A plug-in subclasses a window of the editor's (SetWindowLongPtrW with
// GWLP_WNDPROC) to add key handling; from then on the editor's own code
// reaches the plug-in's procedure with every message it sends that window
// (the caption update after a save, WM_GETDLGCODE from the key handling). A
// fault there would be answered by the trap of the whole message the
// editor was handling, abandoning the editor's frames half-way (a save that
// never ends). Cover puts a procedure of its own in the plug-in's place and
// runs the plug-in's inside a trap tagged as a call of the plug-in's: a
// fault ends that one message, the plug-in is reported (CPluginFaultGuard),
// and the message goes on to the framework's procedure, as it does from
// then on while the plug-in's procedure is skipped (its library faulted or
// is gone).
//
// Only framework windows, and only one procedure of a plug-in's on top of
// the framework's: a further subclass over the cover is left as it is (the
// trap of the message around it still answers a fault there).
// User-interface thread only.
#pragma once

#include "base/WinApi.h"

class CSubclassCover {
public:
    // Covers the window when it is a framework window whose procedure lies
    // in a plug-in's library.
    static void Cover(HWND window);
};
