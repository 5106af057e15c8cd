/*
 * Decodes UTF-8 into UTF-16 block by block. The value built so far, the continuation bytes still
 * needed and the sequence's full length stay in members, so a sequence split across two blocks
 * completes in the next Decode call. Finish ends the input and turns a sequence still open into
 * one NUL.
 */
#include "app/textfile/CUTF8Decoder.h"

uint32_t CUTF8Decoder::Decode(const uint8_t* bytes, uint32_t count, wchar_t* out) {
    wchar_t* start = out;
    const uint8_t* end = bytes + count;
    const uint8_t* p = bytes;
    while (p < end) {
        uint8_t b = *p;
        if (need == 0) {
            // The common case first: a run of ASCII.
            if (b < 0x80) {
                *out++ = b;
                p++;
                continue;
            }
            p++;
            if (b >= 0xC2 && b <= 0xDF) {
                value = b & 0x1F;
                need = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                value = b & 0x0F;
                need = 2;
            } else if (b >= 0xF0 && b <= 0xF4) {
                value = b & 0x07;
                need = 3;
            } else {
                *out++ = 0;
                continue;
            }
            // The full length chooses the overlong check below; need counts down to zero and can
            // no longer tell it.
            length = static_cast<uint8_t>(need + 1);
            continue;
        }
        // The byte is not consumed: p stays where it is, so the next pass reads it again with need
        // at 0.
        if (b < 0x80 || b > 0xBF) {
            // The sequence ends before this byte, which starts afresh.
            *out++ = 0;
            need = 0;
            continue;
        }
        p++;
        value = value << 6 | (b & 0x3F);
        if (--need > 0)
            continue;
        bool valid;
        switch (length) {
        case 2:
            valid = value >= 0x80;
            break;
        case 3:
            valid = value >= 0x800 && (value < 0xD800 || value > 0xDFFF);
            break;
        default:
            valid = value >= 0x10000 && value <= 0x10FFFF;
            break;
        }
        if (!valid) {
            *out++ = 0;
        } else if (value < 0x10000) {
            *out++ = static_cast<wchar_t>(value);
        } else {
            // Above FFFF the value minus 10000 is split into two 10-bit halves: F0 9F 98 80 builds
            // 1F600, v is F600, and the units are D83D then DE00.
            uint32_t v = value - 0x10000;
            *out++ = static_cast<wchar_t>(0xD800 | (v >> 10));
            *out++ = static_cast<wchar_t>(0xDC00 | (v & 0x3FF));
        }
    }
    return static_cast<uint32_t>(out - start);
}

uint32_t CUTF8Decoder::Finish(wchar_t* out) {
    if (need == 0)
        return 0;
    need = 0;
    *out = 0;
    return 1;
}
