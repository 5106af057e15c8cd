// CClickTracker: tells a triple click from a plain press. The system reports
// the second press of a double click as a double-click message; a third
// press that follows it within the double-click time, and lies within the
// double-click distance of the last press that was not a triple click, is a
// triple click. The double click itself records no position, so the third
// press is measured against the first press of the sequence. Both bounds
// are inclusive; the time difference is taken as unsigned so that the tick
// counter may wrap.
#pragma once

#include "base/WinApi.h"

namespace Inkwell {

class CClickTracker {
public:
    // A left-button press at (x, y): true when it completes a triple click
    // (the press is then not recorded).
    bool Press(int x, int y, DWORD now, UINT doubleClickTime, int maxDx, int maxDy);
    // A left-button double click at time now.
    void DoubleClick(DWORD now);
    // Focus gained: a pending double click no longer counts.
    void ClearPending() { doubleClickPending = false; }

    bool IsDoubleClickPending() const { return doubleClickPending; }
    int LastPressX() const { return lastPressX; }
    int LastPressY() const { return lastPressY; }

private:
    DWORD lastDoubleClickTime = 0;
    bool doubleClickPending = false;
    int lastPressX = 0;
    int lastPressY = 0;
};

} // namespace Inkwell
