/*
 * Converts a framework colour, with system colours resolved, to 0xRRGGBB.
 */
#include "editor-control/view/PaintColours.h"

namespace Inkwell {

std::uint32_t ColorToRRGGBB(fw::TColor color) {
    std::uint32_t bgr = fw::ColorToRGB(color);
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

} // namespace Inkwell
