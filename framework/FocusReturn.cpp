#include "FocusReturn.h"

namespace fw {

namespace {

// A window of another program is in front. The desktop and the shell's
// window are nobody's: the system activates them when it finds no other.
bool AnotherProgramInFront() {
    HWND front = GetForegroundWindow();
    if (!front || front == GetDesktopWindow() || front == GetShellWindow())
        return false;
    DWORD process = 0;
    GetWindowThreadProcessId(front, &process);
    return process != GetCurrentProcessId();
}

bool TakesInput(HWND window) {
    return window && IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window);
}

} // namespace

TFocusReturn::TFocusReturn() : TFocusReturn(GetActiveWindow(), GetFocus()) {}

TFocusReturn::TFocusReturn(HWND window, HWND focus) : window(window), focus(focus) {
    if (!window || (focus != window && !IsChild(window, focus)))
        this->focus = nullptr;
}

TFocusReturn::~TFocusReturn() {
    Restore();
}

void TFocusReturn::Restore() {
    HWND target = window;
    window = nullptr;
    if (!TakesInput(target))
        return;
    if (GetForegroundWindow() != target && !AnotherProgramInFront())
        SetForegroundWindow(target);
    if (GetActiveWindow() != target)
        SetActiveWindow(target);
    if (GetActiveWindow() != target || !TakesInput(focus))
        return;
    // A combo box's edit holds the focus for the combo box.
    HWND now = GetFocus();
    if (now != focus && !IsChild(focus, now))
        SetFocus(focus);
}

} // namespace fw
