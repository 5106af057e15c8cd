// Conversion between text indexes (characters; a surrogate pair counts as
// one) and unit offsets in a UTF-16 buffer. The search scans units; the rest
// of the control counts characters.
#pragma once

namespace Inkwell {

// Unit offset at which character `index` starts. Indexes outside
// [0, characters] keep their distance from the nearer end, so that order
// comparisons against unit offsets stay as they were against indexes.
int SearchUnitFromIndex(const wchar_t* text, int units, int index);

// Text index of unit offset `unit`; a unit in the middle of a surrogate pair
// gives the index of the character after it. Offsets outside [0, units] keep
// their distance from the nearer end.
int SearchIndexFromUnit(const wchar_t* text, int units, int unit);

} // namespace Inkwell
