/*
 * Reads the Shift, Ctrl and Alt keys into a shift-state set, and maps cursor ids to shared system
 * cursors; neither function keeps state.
 */
#include "Types.h"

namespace fw {

TShiftState KeyboardShiftState() {
    TShiftState s = 0;
    // GetKeyState sets its high bit, so the result is negative, while the key is down; the
    // mouse-button flags are never set here.
    if (GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    return s;
}

HCURSOR CursorHandle(TCursor cursor) {
    LPCWSTR id = IDC_ARROW;
    switch (cursor) {
    case crCross:
        id = IDC_CROSS;
        break;
    case crIBeam:
        id = IDC_IBEAM;
        break;
    case crSizeNESW:
        id = IDC_SIZENESW;
        break;
    case crSizeNS:
        id = IDC_SIZENS;
        break;
    case crSizeNWSE:
        id = IDC_SIZENWSE;
        break;
    case crSizeWE:
        id = IDC_SIZEWE;
        break;
    case crHourGlass:
        id = IDC_WAIT;
        break;
    case crNo:
        id = IDC_NO;
        break;
    case crAppStart:
        id = IDC_APPSTARTING;
        break;
    case crHandPoint:
        id = IDC_HAND;
        break;
    case crSizeAll:
        id = IDC_SIZEALL;
        break;
    // crDefault, crArrow and any id not listed keep the arrow.
    default:
        break;
    }
    return LoadCursorW(nullptr, id);
}

} // namespace fw
