// Small helpers shared by the window layout and the painters of its areas.
#pragma once

#include "base/TString.h"
#include "editor-control/view/frames/CRect.h"
#include "framework/Rect.h"

namespace Inkwell {

// The framework rectangle (right and bottom exclusive) of an inclusive one.
inline fw::TRect ToTRect(const RectLib::CRect& rect) {
    fw::TRect r;
    rect.ToTRect(r);
    return r;
}

// UTF-16 units of a string, as the canvas's text calls take them.
inline int UnitCount(const tlib::TString& s) {
    return static_cast<int>(s.length);
}

} // namespace Inkwell
