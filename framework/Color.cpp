/*
 * Resolves a TColor to 0x00BBGGRR, looking system colours up by their index.
 */
#include "Color.h"

#include "base/WinApi.h"

namespace fw {

std::uint32_t ColorToRGB(TColor color) {
    if (color < 0)
        return GetSysColor(color & 0xFF);
    return static_cast<std::uint32_t>(color) & 0x00FFFFFFu;
}

} // namespace fw
