// Small helpers shared by the window layout and the painters of its areas.
#pragma once

#include "base/TString.h"
#include "editor-control/view/CRect.h"
#include "framework/Rect.h"

namespace Inkwell {

// The framework rectangle (right and bottom exclusive) of an inclusive one.
inline fw::TRect ToTRect(const RectLib::CRect& rect) {
    fw::TRect r;
    rect.ToTRect(r);
    return r;
}

// UTF-16 units of a string up to its terminating NUL (the strings painted
// hold no NUL: U+0000 is shown as U+007F).
inline int UnitCount(const tlib::TString& s) {
    const wchar_t* p = s.GetData();
    int units = 0;
    while (p[units])
        ++units;
    return units;
}

} // namespace Inkwell
