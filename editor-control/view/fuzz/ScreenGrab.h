// The pixels a device context shows, for comparing a window with a full
// repaint: the fuzzer and the real-window tests both use it.
#pragma once

#include "base/WinApi.h"

#include <cstdint>
#include <vector>

namespace InkwellFuzz {

// The pixels of a DC's top-left width x height, 0x00RRGGBB, row by row.
std::vector<std::uint32_t> GrabPixels(HDC source, int width, int height);

} // namespace InkwellFuzz
