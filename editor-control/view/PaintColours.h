// Colour helpers shared by the painters. The painters write colours as
// 0xRRGGBB; the framework and the platform take 0x00BBGGRR. The same byte
// exchange converts in both directions.
#pragma once

#include "framework/Color.h"

#include <cstdint>

namespace Inkwell {

// 0xRRGGBB to the framework's colour value (red and blue bytes exchanged).
inline fw::TColor RGBToColor(std::uint32_t rgb) {
    return static_cast<fw::TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

// A framework colour (system colours looked up) as 0xRRGGBB.
std::uint32_t ColorToRRGGBB(fw::TColor color);

} // namespace Inkwell
