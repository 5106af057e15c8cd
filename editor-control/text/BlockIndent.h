// The texts of IndentSelection and UnindentSelection: a block of whole lines
// with a tab put before, or the first unit taken from, every line that is not
// empty, built in one pass over the units instead of a copy per line.
//
// Blocks of eight units are copied with SSE2 where the processor has it; a
// block with a newline is copied again from the unit after it, shifted by
// the tab put in or taken out there. The plain loop gives the same result.
#pragma once

namespace Inkwell {
namespace BlockIndent {

// Lines of src (units units, empty or ending with a newline) that are not
// empty.
int CountNonEmptyLines(const wchar_t* src, int units);
// Writes the lines of src to dst with a tab before every line that is not
// empty: units + CountNonEmptyLines units, which dst must hold.
void Indent(const wchar_t* src, int units, wchar_t* dst);
// Writes the lines of src to dst without the first unit of every line that
// is not empty: units - CountNonEmptyLines units, which dst must hold.
void Unindent(const wchar_t* src, int units, wchar_t* dst);

} // namespace BlockIndent
} // namespace Inkwell
