// THintWindow: the application's one tooltip window, which shows a
// control's hint when the mouse rests on the control.
//
// Controls register themselves: when their window is made with a hint, when
// their hint changes, and they leave when their window goes. Each control is
// a tool of its own, identified by its window, whose mouse messages the
// tooltip watches. A label lets the mouse through to its parent, so a
// control with a hint answers the hit test itself (see TControl::Dispatch).
// The window is made on first use.
#pragma once

#include "FrameworkApi.h"
#include "base/WinApi.h"

#include <map>
#include <string>

namespace fw {

class TControl;

class FW_API THintWindow {
public:
    static THintWindow& Instance();
    // The tooltip window, made when needed.
    HWND Handle();

    // Shows control's current hint from now on; an empty hint removes it.
    void Update(TControl* control);
    // The control's window is going.
    void Remove(HWND controlWindow);

private:
    THintWindow() = default;
    HWND window = nullptr;
    // Each registered control's window and the parent window it was
    // registered with (a tool is known by both).
    std::map<HWND, HWND> tools;
};

} // namespace fw
