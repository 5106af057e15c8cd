// IInkwellHost: what the controller needs from the component that owns it:
// the window, its client size, the component's events, colour, mouse cursor
// and focus state, the window's timer and the clipboard. The component
// JInkwell implements it; the controller's tests give a fake, so that the
// controller runs without a real window.
#pragma once

#include "base/WinApi.h"
#include "editor-control/view/frames/IInkEdit.h"

namespace Inkwell {

class IInkwellHost {
public:
    // The window that the search workers post to and the renderer draws on.
    virtual HWND GetWindow() = 0;
    virtual int GetClientWidth() = 0;
    virtual int GetClientHeight() = 0;

    // The component's four events (called only while assigned).
    virtual void FireCursorMove(int y, int ip, int x) = 0;
    virtual void FireChangedChange(bool changed, bool textChanged) = 0;
    virtual void FireEditModeChange(INKEditMode mode) = 0;
    virtual void FireUndoStateChange(bool canUndo, bool canRedo) = 0;

    // The component's Color (framework colour value) and Cursor property.
    virtual unsigned int GetColor() = 0;
    virtual void SetMouseCursor(int cursor) = 0;
    // Whether the component has the keyboard focus.
    virtual bool HasFocus() = 0;

    // The window's timer; false when the system refused.
    virtual bool StartTimer(unsigned int id, unsigned int milliseconds) = 0;
    virtual bool StopTimer(unsigned int id) = 0;
    // Opens the clipboard for the window; false when it is held elsewhere.
    virtual bool OpenClipboard() = 0;

protected:
    ~IInkwellHost() = default;
};

} // namespace Inkwell
