// ShortCharEncoder: the byte encodings' common case, eight UTF-16 units at a
// time. A unit that gives one or two bytes (UTF-8 below U+0800; code page 1252
// where the byte is the code point itself, below 0x80 and from 0xA0 to
// 0xFF; LF as the chosen newline) is widened to its two-byte form in a
// 16-bit lane, and one byte shuffle (SSSE3 pshufb, from a table indexed by
// which lanes keep both bytes) packs the eight lanes into the output. A
// UTF-8 block that also holds three-byte characters (but no surrogate) is
// packed as two halves of four 32-bit lanes of one to three bytes each.
//
// Everything else (surrogates, 1252's own letters from 0x80 to 0x9F and
// what 1252 lacks) stops the run before that unit and is left to the
// caller's unit-at-a-time path, which produces the same bytes.
#pragma once

#include <cstdint>

namespace ShortCharEncoder {

// Whether the processor has SSSE3 (checked once) and the path is on.
bool Available();
// Turns the path off and on again, for tests that compare it with the
// unit-at-a-time path. Not for use while another thread encodes.
void SetEnabled(bool enabled);

// LF written as `newline`: its bytes in order in the low and then the high
// byte, the high byte used only when twoBytes.
struct SNewline {
    uint16_t bytes;
    bool twoBytes;
};

// Encode the run at p (at most n units, in blocks of eight) to o, stopping
// before the first unit the run cannot take as above. The stores are 16
// bytes whole: o needs room for three bytes per unit taken plus 16. Returns the units taken;
// *written gets the bytes. Only call when Available().
uint32_t EncodeUtf8(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written);
uint32_t EncodeAnsi(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written);

} // namespace ShortCharEncoder
