// filebench --breakdown: where the time of one save goes.
#pragma once

#include <cstdint>
#include <string>

namespace Inkwell {
class CText;
}

namespace filebench {

// Saves text to path `runs` times the way a document save does (the format
// filter into an atomic file written behind), timing each stage, and prints
// the medians of the stages.
void PrintSaveBreakdown(Inkwell::CText& text, uint8_t encoding, uint8_t newline,
                        const std::wstring& path, int runs);

} // namespace filebench
