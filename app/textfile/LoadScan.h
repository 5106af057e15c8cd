// The long scans of loading, each with an SSE2 path (chosen at run time) and
// a plain one that gives the same result; the plain ones are public so that
// tests compare the two.
#pragma once

#include <cstdint>

namespace LoadScan {

// Newline method 0 in one pass: detects the newline kind (a LF not preceded
// by CR anywhere gives Unix; otherwise the first CR decides, Windows when a
// LF follows it, Mac when not; 0 when there is neither CR nor LF) and turns
// CR LF and lone CR into LF in place, shortening count. A text without CR
// stays as it is.
uint8_t DetectAndConvert(wchar_t* text, uint32_t& count);
uint8_t DetectAndConvertPlain(wchar_t* text, uint32_t& count);

// True when every unit is one that every system classifies as a defined
// character that is no control character (U+0020 to U+007E), or TAB or LF.
bool AllPlainAscii(const wchar_t* text, uint32_t count);
bool AllPlainAsciiPlain(const wchar_t* text, uint32_t count);

// Code page 1252: count bytes to as many units, through the table; runs of
// ASCII bytes are widened sixteen at a time.
void DecodeCp1252(const uint8_t* bytes, uint32_t count, wchar_t* out);
void DecodeCp1252Plain(const uint8_t* bytes, uint32_t count, wchar_t* out);

} // namespace LoadScan
