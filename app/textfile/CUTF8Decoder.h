// CUTF8Decoder: turns UTF-8 bytes into UTF-16 units, block by block; where
// the blocks end makes no difference to the result.
//
// An invalid sequence gives one NUL unit, which the invalid-character filter
// then removes or replaces. An invalid sequence is:
//   - a byte that cannot start a sequence (80 to BF, C0, C1, F5 to FF), alone;
//   - a lead byte with the continuation bytes (80 to BF) read before a byte
//     that does not continue it; decoding restarts at that byte, so nothing
//     valid after it is lost (61 C3 28 62 gives a, NUL, "(", b);
//   - a complete sequence that is overlong, encodes D800 to DFFF or exceeds
//     10FFFF (E0 80 80, ED A0 80, F4 90 80 80), all its bytes;
//   - a sequence cut off by the end of the input (see Finish).
// No byte gives more than one unit on average: the output of n bytes is at
// most n units in all, so a buffer of the input's size always suffices.
#pragma once

#include <cstdint>

class CUTF8Decoder {
public:
    // Decodes count bytes into out, which must have room for count + 3 units
    // (a sequence begun in the previous block may complete here); returns
    // the units written.
    uint32_t Decode(const uint8_t* bytes, uint32_t count, wchar_t* out);
    // Ends the input: a sequence still open gives one NUL. Returns the units
    // written (0 or 1).
    uint32_t Finish(wchar_t* out);

private:
    uint32_t value = 0;
    uint8_t need = 0;   // continuation bytes still expected
    uint8_t length = 0; // bytes of the open sequence in all
};
