// Where a new document window goes: 85 % of the primary screen's work area,
// at most 873 x 644 design pixels (scaled by the screen's resolution),
// centred on the work area; every new window goes to the same place. Integer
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

} // namespace qb
