#include "editor-control/text/CSearchParts.h"

#include <algorithm>

namespace Inkwell {

namespace {
// A part of at least this many units (half a megabyte) is scanned in well
// under a millisecond case-sensitively; at most this many parts.
const int MinPartUnits = 262144;
const int MaxParts = 64;
} // namespace

CSearchParts::CSearchParts(int start, int end, int partCount)
    : count(std::max(partCount, 1)), parts(new SSearchPart[static_cast<size_t>(count)]) {
    const long long units = std::max(end - start, 0);
    for (int k = 0; k < count; ++k) {
        // 64-bit products: the parts of a large text must not wrap.
        parts[k].start = start + static_cast<int>(units * k / count);
        parts[k].end = start + static_cast<int>(units * (k + 1) / count);
    }
}

int CSearchParts::CountFor(int units) {
    return std::min(std::max(units / MinPartUnits, 4), MaxParts);
}

} // namespace Inkwell
