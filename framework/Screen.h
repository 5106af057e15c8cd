// The screen's resolution, read once, and the scaling of sizes designed at 96
// dots per inch.
#pragma once

#include "FrameworkApi.h"
#include "Rect.h"

namespace fw {

FW_API int PixelsPerInchX();
FW_API int PixelsPerInchY();
// MulDiv(v, screen dots per inch, 96), horizontally and vertically.
FW_API int ScaleX(int v);
FW_API int ScaleY(int v);
// The work area of the primary screen.
FW_API TRect WorkArea();

} // namespace fw
