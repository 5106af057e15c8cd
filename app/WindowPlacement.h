// Where a new document window goes: 85 % of the primary screen's work area,
// at most 873 x 644 design pixels (scaled by the screen's resolution),
// centred on the work area when no other document window is shown; offset
// from the one shown last otherwise, as Windows cascades new windows. Integer
// arithmetic throughout, so the result does not depend on how the processor
// rounds.
#pragma once

namespace qb {

struct SWindowPlace {
    int Left;
    int Top;
    int Width;
    int Height;
};

// The work area as left, top, right, bottom; dpiX/dpiY the screen resolution.
SWindowPlace ComputeWindowPlace(int areaLeft, int areaTop, int areaRight, int areaBottom, int dpiX,
                                int dpiY);

// The place of a window of the size of `place` when `last` is where the
// window shown last is: step pixels right of and below it, or the work
// area's top left corner when that would reach outside the work area.
SWindowPlace CascadeWindowPlace(const SWindowPlace& place, const SWindowPlace& last, int step,
                                int areaLeft, int areaTop, int areaRight, int areaBottom);

} // namespace qb
