/*
 * Maps between code page 1252 bytes and Unicode: a table from each byte to its code point, a
 * switch from code point back to byte, and a check that a whole text survives the round trip.
 * FromCodePoint inverts kToUnicode, so Holds judges a text by whether any unit falls to the '?'
 * default.
 */
#include "app/textfile/Cp1252.h"

namespace Cp1252 {

// ROW fills sixteen entries with their own byte values, so 00 to 7F and A0 to FF map to the same
// code points; only the 80 to 9F rows are listed one by one.
const uint16_t kToUnicode[256] = {
#define ROW(b)                                                                                     \
    b + 0, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12,  \
        b + 13, b + 14, b + 15
    ROW(0x00), ROW(0x10), ROW(0x20), ROW(0x30), ROW(0x40), ROW(0x50), ROW(0x60), ROW(0x70),
    0x20AC,    0x0081,    0x201A,    0x0192,    0x201E,    0x2026,    0x2020,    0x2021,
    0x02C6,    0x2030,    0x0160,    0x2039,    0x0152,    0x008D,    0x017D,    0x008F,
    0x0090,    0x2018,    0x2019,    0x201C,    0x201D,    0x2022,    0x2013,    0x2014,
    0x02DC,    0x2122,    0x0161,    0x203A,    0x0153,    0x009D,    0x017E,    0x0178,
    ROW(0xA0), ROW(0xB0), ROW(0xC0), ROW(0xD0), ROW(0xE0), ROW(0xF0),
#undef ROW
};

uint8_t FromCodePoint(uint32_t c) {
    // In these ranges the table maps each byte to itself, so the code point is its own byte.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<uint8_t>(c);
    switch (c) {
    case 0x0081:
    case 0x008D:
    case 0x008F:
    case 0x0090:
    case 0x009D:
        return static_cast<uint8_t>(c);
    case 0x20AC:
        return 0x80;
    case 0x201A:
        return 0x82;
    case 0x0192:
        return 0x83;
    case 0x201E:
        return 0x84;
    case 0x2026:
        return 0x85;
    case 0x2020:
        return 0x86;
    case 0x2021:
        return 0x87;
    case 0x02C6:
        return 0x88;
    case 0x2030:
        return 0x89;
    case 0x0160:
        return 0x8A;
    case 0x2039:
        return 0x8B;
    case 0x0152:
        return 0x8C;
    case 0x017D:
        return 0x8E;
    case 0x2018:
        return 0x91;
    case 0x2019:
        return 0x92;
    case 0x201C:
        return 0x93;
    case 0x201D:
        return 0x94;
    case 0x2022:
        return 0x95;
    case 0x2013:
        return 0x96;
    case 0x2014:
        return 0x97;
    case 0x02DC:
        return 0x98;
    case 0x2122:
        return 0x99;
    case 0x0161:
        return 0x9A;
    case 0x203A:
        return 0x9B;
    case 0x0153:
        return 0x9C;
    case 0x017E:
        return 0x9E;
    case 0x0178:
        return 0x9F;
    default:
        return '?';
    }
}

bool Holds(const wchar_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        // Units below 80 always have a byte. Any other unit that falls to the default is missing:
        // 0100, or 0080 (which no table entry gives), makes the text fail, while 00E9 passes.
        if (c >= 0x80 && c != '?' && FromCodePoint(c) == '?')
            return false;
    }
    return true;
}

} // namespace Cp1252
