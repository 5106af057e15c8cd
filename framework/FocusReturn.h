// TFocusReturn: after a message box or a dialog, the window the user came
// from is the active one again, with the focus on the control that had it.
//
// Why it is needed: a box or dialog disables the program's other windows,
// and disabling a window takes the focus from its controls. When the box or
// dialog goes, the system activates its owner, or another window, or
// nothing (an owner that is hidden, such as the welcome window, or a box
// without one). The focus then sits nowhere, the caption is grey and
// short-cuts do nothing until the user clicks.
//
// Made before the box or dialog (and before the windows are disabled), it
// notes the thread's active window and the control in it that has the
// focus. Restore, or the destructor, called once the windows are enabled
// again, brings that window to the front and the focus back, when the
// window still exists, is visible and takes input. When the user has
// brought another program to the front meanwhile, that program keeps it.
#pragma once

#include "FrameworkApi.h"
#include "base/WinApi.h"

namespace fw {

class FW_API TFocusReturn {
public:
    // The window active now.
    TFocusReturn();
    // A window and focus noted earlier (for code that learns only later
    // whether they must be given back).
    TFocusReturn(HWND window, HWND focus);
    ~TFocusReturn();
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

    // Activates the window again and gives the focus back; once only.
    void Restore();

private:
    HWND window;
    HWND focus;
};

} // namespace fw
