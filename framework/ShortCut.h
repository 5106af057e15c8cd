// Short-cut keys of menu items: a virtual key in the low byte plus the flags
// scShift, scCtrl and scAlt; 0 means none.
#pragma once

#include "Types.h"

#include <string>

namespace fw {

using TShortCut = unsigned short;

constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

FW_API TShortCut ShortCut(WORD key, TShiftState shift);
// The text shown beside a menu item: "Ctrl+N", "Shift+Ctrl+Z", "F5", ...
FW_API std::string ShortCutToText(TShortCut shortCut);

} // namespace fw
