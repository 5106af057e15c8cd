/*
 * Packs a key and a shift state into a TShortCut, with the key in the low byte and the modifiers
 * as scShift, scCtrl and scAlt flags. It also turns a shortcut back into text such as "Ctrl+S".
 */
#include "ShortCut.h"

#include "Strings.h"

namespace fw {

TShortCut ShortCut(WORD key, TShiftState shift) {
    TShortCut result = static_cast<TShortCut>(key & 0xFF);
    if (shift & ssShift)
        result |= scShift;
    if (shift & ssCtrl)
        result |= scCtrl;
    if (shift & ssAlt)
        result |= scAlt;
    return result;
}

namespace {

std::string KeyName(WORD key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    // VK_F1 to VK_F24 are consecutive, so VK_F5 gives "F5".
    if (key >= VK_F1 && key <= VK_F24)
        return "F" + std::to_string(key - VK_F1 + 1);
    switch (key) {
    case VK_BACK:
        return "BkSp";
    case VK_TAB:
        return "Tab";
    case VK_RETURN:
        return "Enter";
    case VK_ESCAPE:
        return "Esc";
    case VK_SPACE:
        return "Space";
    case VK_PRIOR:
        return "PgUp";
    case VK_NEXT:
        return "PgDn";
    case VK_END:
        return "End";
    case VK_HOME:
        return "Home";
    case VK_LEFT:
        return "Left";
    case VK_UP:
        return "Up";
    case VK_RIGHT:
        return "Right";
    case VK_DOWN:
        return "Down";
    case VK_INSERT:
        return "Ins";
    case VK_DELETE:
        return "Del";
    default:
        break;
    }
    UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t name[64];
    // Other keys take their name from the keyboard layout. GetKeyNameTextW expects the scan code
    // in bits 16 to 23 of its lParam form.
    int got = scan ? GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 64) : 0;
    return got > 0 ? WideToAnsi(std::wstring(name, static_cast<size_t>(got))) : std::string();
}

} // namespace

std::string ShortCutToText(TShortCut shortCut) {
    std::string name = KeyName(static_cast<WORD>(shortCut & 0xFF));
    // A key with no name gives an empty text, even when modifiers are set.
    if (name.empty())
        return std::string();
    std::string result;
    if (shortCut & scShift)
        result += "Shift+";
    if (shortCut & scCtrl)
        result += "Ctrl+";
    if (shortCut & scAlt)
        result += "Alt+";
    // Modifiers always come in the order Shift, Ctrl, Alt: ShortCut('S', ssCtrl | ssShift) gives
    // "Shift+Ctrl+S".
    return result + name;
}

} // namespace fw
