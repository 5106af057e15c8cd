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
// and the message goes on down, as it does from then on while the plug-in's
// procedure is skipped (its library faulted or is gone).
//
// Layers. What the plug-in's procedure hands on goes where the plug-in
// saved it: to the framework's procedure, or to a cover under it. A plug-in
// may put a second procedure over the cover, take its procedure off (putting
// back what it had replaced, whatever lies over it now) or put the same one
// on top again. So each plug-in procedure that Cover finds on top is covered
// in a layer of its own, and each layer has a cover procedure of its own:
// the procedure on top tells which layers are still on the window.
//  - A layer's cover: the layers above it were taken off.
//  - The framework's procedure: every layer was taken off.
//  - A plug-in's procedure: a new layer goes on top for it. When a lower
//    layer covers it already, it was put on top again and hands on to the
//    cover that lay on top then: that lower layer passes the message on
//    instead of running it a second time.
// A layer that passes on, or skips its procedure, hands the message to the
// layer below (the lowest to the framework's procedure). A layer skips a
// procedure that lies on top of the window (put on top again, it had the
// message already). And when a layer's procedure hands the message back
// round to that layer or one above (it was put on again higher up before
// Cover saw it), its layer passes on from then on and the message goes on
// under it: no message goes round for ever. Over kLayers layers, a
// procedure stays on top uncovered: the trap of the message around it still
// answers a fault there.
//
// Only framework windows; the layers are kept in window properties.
// User-interface thread only.
#pragma once

#include "base/WinApi.h"

class CSubclassCover {
public:
    static constexpr int kLayers = 4;

    // Covers the window when it is a framework window whose procedure lies
    // in a plug-in's library, and notes the layers taken off it.
    static void Cover(HWND window);
};
