/*
 * Each Press clears a pending double click, whether or not it matches, so only the press that
 * comes right after a double click can be a triple click.
 */
#include "CClickTracker.h"

#include <cstdlib>

namespace Inkwell {

bool CClickTracker::Press(int x, int y, DWORD now, UINT doubleClickTime, int maxDx, int maxDy) {
    if (doubleClickPending) {
        doubleClickPending = false;
        // With unsigned arithmetic, if now is 5 after the counter wraps and the last double click
        // was at 0xFFFFFFFB, elapsed is 10.
        const DWORD elapsed = now - lastDoubleClickTime;
        if (elapsed <= doubleClickTime && std::abs(x - lastPressX) <= maxDx &&
            std::abs(y - lastPressY) <= maxDy)
            return true;
    }
    lastPressX = x;
    lastPressY = y;
    return false;
}

void CClickTracker::DoubleClick(DWORD now) {
    lastDoubleClickTime = now;
    doubleClickPending = true;
}

} // namespace Inkwell
