/*
 * Adds an up-down arrow control to an edit box and keeps the two in step. The arrows are made as a
 * child of the edit once its window exists. They are told the edit is their buddy, given the range
 * and the position, and placed over its right edge, where a matching right margin keeps the text
 * clear of them. Value re-reads and clamps the text on each call. SetValue and the loss of focus
 * write a clamped number back.
 */
#include "SpinEdit.h"

#include "Exception.h"

#include <commctrl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace fw {

TSpinEdit::TSpinEdit(TComponent* owner) : TEdit(owner) {
    // The up-down class is registered once per process, before the first spin edit makes its
    // window.
    static bool classes = false;
    if (!classes) {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_UPDOWN_CLASS};
        InitCommonControlsEx(&icc);
        classes = true;
    }
    SetText("0");
}

int TSpinEdit::Clamp(int value) const {
    // A range whose maximum lies below its minimum is not applied, and value passes through
    // unchanged.
    if (maxValue < minValue)
        return value;
    // With 0..100, 150 gives 100 and -5 gives 0.
    return std::max(minValue, std::min(value, maxValue));
}

int TSpinEdit::Value() const {
    std::string text = Text();
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    // Spaces and tabs around the number are cut, so " 42 " reads as 42. Blank text, trailing
    // characters as in "12a", and numbers outside the int range all read as MinValue before
    // clamping.
    int value = minValue;
    if (first != std::string::npos) {
        std::string number = text.substr(first, last - first + 1);
        char* end = nullptr;
        errno = 0;
        long parsed = std::strtol(number.c_str(), &end, 10);
        if (end && *end == '\0' && errno == 0 && parsed >= INT32_MIN && parsed <= INT32_MAX)
            value = static_cast<int>(parsed);
    }
    return Clamp(value);
}

void TSpinEdit::SetValue(int value) {
    value = Clamp(value);
    SetText(std::to_string(value));
    // Before InitializeWnd there are no arrows; they take their position from the text when they
    // are made.
    if (arrows)
        SendMessageW(arrows, UDM_SETPOS32, 0, value);
}

void TSpinEdit::SetMinValue(int value) {
    minValue = value;
    UpdateRange();
}

void TSpinEdit::SetMaxValue(int value) {
    maxValue = value;
    UpdateRange();
}

void TSpinEdit::UpdateRange() {
    // A range set before the window exists is sent by InitializeWnd.
    if (arrows)
        SendMessageW(arrows, UDM_SETRANGE32, static_cast<WPARAM>(minValue), maxValue);
}

void TSpinEdit::InitializeWnd() {
    TEdit::InitializeWnd();
    HWND edit = Handle();
    arrows =
        CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                        WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                        0, 0, 0, 0, edit, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!arrows)
        throw Exception("TSpinEdit - CreateWindowEx() failed");
    // With UDS_SETBUDDYINT the arrows write their position into the buddy's text, so an arrow
    // click changes what Value reads.
    SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    UpdateRange();
    // The position comes from whatever text the edit already holds, such as the "0" set by the
    // constructor.
    SendMessageW(arrows, UDM_SETPOS32, 0, Value());
    PlaceArrows();
}

void TSpinEdit::PlaceArrows() {
    if (!arrows || !HandleAllocated())
        return;
    RECT r;
    GetClientRect(Handle(), &r);
    int w = GetSystemMetrics(SM_CXVSCROLL);
    SetWindowPos(arrows, nullptr, r.right - w, 0, w, r.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, w));
}

void TSpinEdit::Resized() {
    TEdit::Resized();
    PlaceArrows();
}

void TSpinEdit::CommandNotify(WORD code) {
    if (code == EN_KILLFOCUS) {
        // On losing the focus, text that differs from the clamped number, such as "007", or "500"
        // with a maximum of 100, is replaced by that number.
        std::string normal = std::to_string(Value());
        if (Text() != normal)
            SetValue(Value());
    }
    TEdit::CommandNotify(code);
}

void TSpinEdit::Dispatch(TMessage& message) {
    // The arrows are a child of the edit and are destroyed with it; dropping the handle here keeps
    // later calls from sending to a window that is gone.
    if (message.Msg == WM_NCDESTROY)
        arrows = nullptr;
    TEdit::Dispatch(message);
}

} // namespace fw
