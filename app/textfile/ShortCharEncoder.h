// ShortCharEncoder: the byte encodings' common case, eight UTF-16 units at a
// time. A unit that gives one or two bytes (UTF-8 below U+0800; code page 1252
// where the byte is the code point itself, below 0x80 and from 0xA0 to
// 0xFF; LF as the chosen newline) is widened to its two-byte form in a
// 16-bit lane, and one byte shuffle (SSSE3 pshufb, from a table indexed by
// which lanes keep both bytes) packs the eight lanes into the output. In
// UTF-8 a surrogate pair whole inside the block is two such lanes too (its
// four bytes split two and two), and a block with three-byte characters
// (but no surrogate) is packed as two halves of four 32-bit lanes of one to
// three bytes each.
//
// A unit a block cannot take this way (a pair across the block's end, a
// three-byte character beside a surrogate; in 1252 its own letters from
// 0x80 to 0x9F and what it lacks) is written on its own, and the next block
// starts after it. A lone surrogate, or a pair cut by the end of the run,
// stops the run before it: the caller's unit-at-a-time path decides (a
// failure, or a pair completed by the next source block).
#pragma once

#include <cstdint>

namespace ShortCharEncoder {

// The UTF-8 bytes of a BMP character from U+0800 on, and of a surrogate
// pair, written at o; return the end. Shared with the unit-at-a-time path.
inline uint8_t* PutUtf8Three(uint32_t u, uint8_t* o) {
    o[0] = static_cast<uint8_t>(0xE0 | u >> 12);
    o[1] = static_cast<uint8_t>(0x80 | (u >> 6 & 0x3F));
    o[2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
    return o + 3;
}

inline uint8_t* PutUtf8Pair(uint32_t high, uint32_t low, uint8_t* o) {
    uint32_t c = 0x10000 + ((high & 0x3FF) << 10 | (low & 0x3FF));
    o[0] = static_cast<uint8_t>(0xF0 | c >> 18);
    o[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
    o[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    o[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return o + 4;
}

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
// before a lone or cut surrogate as above, or fewer than eight units from
// the end. The stores are 16
// bytes whole: o needs room for three bytes per unit taken plus 16. Returns the units taken;
// *written gets the bytes. Only call when Available().
uint32_t EncodeUtf8(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written);
uint32_t EncodeAnsi(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written);

} // namespace ShortCharEncoder
