// Code page 1252, from our own table, so that documents read and write the
// same on every system whatever its ANSI code page.
//
// Decoding gives what Windows gives, the five unassigned bytes 81, 8D, 8F,
// 90 and 9D included (they become U+0081 ... U+009D). Encoding is the exact
// inverse of that table; every other code point becomes "?" (no look-alike
// substitutes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Cp1252 {

extern const uint16_t kToUnicode[256];

// The byte for a code point, or '?' when the code page lacks it.
uint8_t FromCodePoint(uint32_t codePoint);

// True when every unit of the text has a byte of its own, so that the text
// written in this code page reads back unchanged (a surrogate never has one).
bool Holds(const wchar_t* text, size_t length);

} // namespace Cp1252
