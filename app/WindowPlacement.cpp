/*
 * Computes a document window's size and centred position from a work area and the screen
 * resolution, using integer arithmetic only.
 */
#include "app/WindowPlacement.h"

#include "base/WinApi.h"

namespace qb {

SWindowPlace ComputeWindowPlace(int areaLeft, int areaTop, int areaRight, int areaBottom, int dpiX,
                                int dpiY) {
    // Taken in 64 bits so extreme coordinates cannot overflow int.
    const long long areaWidth = static_cast<long long>(areaRight) - areaLeft;
    const long long areaHeight = static_cast<long long>(areaBottom) - areaTop;
    int width = static_cast<int>(areaWidth * 85 / 100);
    int height = static_cast<int>(areaHeight * 85 / 100);
    const int maxWidth = MulDiv(873, dpiX, 96);
    const int maxHeight = MulDiv(644, dpiY, 96);
    if (width > maxWidth)
        width = maxWidth;
    if (height > maxHeight)
        height = maxHeight;
    SWindowPlace place;
    place.Width = width;
    place.Height = height;
    // Example at 96 dpi with the area 0,0,1920,1040: 1632 x 884 is cut to 873 x 644, Left is
    // (1920-873)/2 = 523 and Top is 396/2 = 198.
    place.Left = static_cast<int>((static_cast<long long>(areaLeft) + areaRight - width) / 2);
    place.Top = static_cast<int>((static_cast<long long>(areaTop) + areaBottom - height) / 2);
    return place;
}

} // namespace qb
