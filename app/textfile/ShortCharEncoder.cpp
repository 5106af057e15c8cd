#include "app/textfile/ShortCharEncoder.h"

#include "app/textfile/Cp1252.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#define QB_HAVE_SSSE3_PATH 1
#endif

namespace ShortCharEncoder {

namespace {

bool enabled = true;

} // namespace

bool Available() {
#ifdef QB_HAVE_SSSE3_PATH
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has && enabled;
#else
    return false;
#endif
}

void SetEnabled(bool on) {
    enabled = on;
}

#ifdef QB_HAVE_SSSE3_PATH

namespace {

// For each set of lanes that keep both bytes (bit k: lane k), the shuffle
// that packs eight 16-bit lanes in order: byte 2k always, byte 2k + 1 where
// lane k keeps it; and how many bytes that gives.
struct SPackTable {
    alignas(16) uint8_t shuffle[256][16] = {};
    uint8_t size[256] = {};

    constexpr SPackTable() {
        for (int mask = 0; mask < 256; mask++) {
            int at = 0;
            for (int lane = 0; lane < 8; lane++) {
                shuffle[mask][at++] = static_cast<uint8_t>(2 * lane);
                if (mask >> lane & 1)
                    shuffle[mask][at++] = static_cast<uint8_t>(2 * lane + 1);
            }
            size[mask] = static_cast<uint8_t>(at);
            while (at < 16)
                shuffle[mask][at++] = 0x80; // a zero byte
        }
    }
};

// The same for four 32-bit lanes of one to three bytes: lane k's length
// less one in bits 2k and 2k + 1 of the index. Bytes 4k, 4k + 1, 4k + 2
// are taken as far as the length goes.
struct SPackTable3 {
    alignas(16) uint8_t shuffle[256][16] = {};
    uint8_t size[256] = {};
    // Bit k of a 4-bit mask moved to bit 2k.
    uint8_t spread[16] = {};

    constexpr SPackTable3() {
        for (int index = 0; index < 256; index++) {
            int at = 0;
            for (int lane = 0; lane < 4; lane++) {
                int extra = index >> (2 * lane) & 3;
                for (int b = 0; b <= extra && b < 3; b++)
                    shuffle[index][at++] = static_cast<uint8_t>(4 * lane + b);
            }
            size[index] = static_cast<uint8_t>(at);
            while (at < 16)
                shuffle[index][at++] = 0x80;
        }
        for (int mask = 0; mask < 16; mask++)
            for (int lane = 0; lane < 4; lane++)
                if (mask >> lane & 1)
                    spread[mask] = static_cast<uint8_t>(spread[mask] | 1 << (2 * lane));
    }
};

constexpr SPackTable kPackTable;
constexpr SPackTable3 kPackTable3;

inline __attribute__((target("ssse3"))) __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Packs four lanes of a block with three-byte characters: `tail` holds each
// lane's last two bytes (or its only one), `lead` the first byte of a
// three-byte lane, `three` marks those lanes (all as 32-bit lanes).
inline __attribute__((target("ssse3"))) uint8_t*
PackThree(__m128i tail, __m128i lead, __m128i three, uint32_t index, uint8_t* o) {
    __m128i words = Select(three, _mm_or_si128(lead, _mm_slli_epi32(tail, 8)), tail);
    __m128i packed = _mm_shuffle_epi8(
        words, _mm_load_si128(reinterpret_cast<const __m128i*>(kPackTable3.shuffle[index])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
    return o + kPackTable3.size[index];
}

enum class EBytes { Utf8, Ansi };

template <EBytes B>
__attribute__((target("ssse3"))) uint32_t Encode(const wchar_t* p, uint32_t n, SNewline newline,
                                                 uint8_t* o, uint32_t* written) {
    const SPackTable& table = kPackTable;
    const __m128i lf = _mm_set1_epi16(10);
    // Added to an LF lane (0x000A) to give the newline's bytes.
    const __m128i newlineDelta = _mm_set1_epi16(static_cast<short>(newline.bytes - 10));
    const uint32_t newlineTwo = newline.twoBytes ? 0xFF : 0;
    const __m128i zero = _mm_setzero_si128();
    uint8_t* const start = o;
    uint32_t i = 0;
    while (i + 8 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i isLf = _mm_cmpeq_epi16(v, lf);
        __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x80)), zero);
        // The lanes' bytes (the first in the low byte), and the lanes this
        // block takes as one or two bytes.
        __m128i lanes, fit, trail = zero;
        if (B == EBytes::Utf8) {
            fit = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x800)), zero);
            // 110xxxxx 10xxxxxx: the lead byte low, the trail byte high.
            __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
            trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                 _mm_set1_epi16(static_cast<short>(0x8000)));
            lanes = Select(ascii, v, _mm_or_si128(lead, trail));
        } else {
            // 0xA0..0xFF: (v - 0xA0) below 0x60, unsigned, as a signed
            // compare after moving the range to the bottom.
            __m128i shifted = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(0x80A0)));
            __m128i latin = _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(0x8060)));
            fit = _mm_or_si128(ascii, latin);
            lanes = v;
        }
        // LF, ASCII itself, becomes the newline.
        lanes = _mm_add_epi16(lanes, _mm_and_si128(isLf, newlineDelta));
        // Bits 0-7: ASCII lanes; bits 8-15: lanes that fit.
        uint32_t kinds = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(ascii, fit)));
        uint32_t lfMask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(isLf, zero)));
        uint32_t twoMask = (lfMask & newlineTwo) | (B == EBytes::Utf8 ? ~kinds & 0xFF : 0);
        uint32_t otherMask = ~kinds >> 8 & 0xFF;
        if (otherMask == 0) {
            __m128i packed = _mm_shuffle_epi8(
                lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[twoMask])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
            o += table.size[twoMask];
            i += 8;
            continue;
        }
        if (B == EBytes::Utf8) {
            __m128i tenBits = _mm_and_si128(v, _mm_set1_epi16(-0x400));
            __m128i high = _mm_cmpeq_epi16(tenBits, _mm_set1_epi16(static_cast<short>(0xD800)));
            __m128i low = _mm_cmpeq_epi16(tenBits, _mm_set1_epi16(static_cast<short>(0xDC00)));
            uint32_t pairs = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(high, low)));
            uint32_t highMask = pairs & 0xFF, lowMask = pairs >> 8;
            if (otherMask == (highMask | lowMask) && highMask << 1 == lowMask) {
                // Only surrogate pairs whole in this block besides what
                // fits: 11110xxx 10xxxxxx from the high half, 10xxxxxx
                // 10xxxxxx from the low half, which takes the high half's
                // last two bits (of its ten plus 0x40, the plane's offset).
                __m128i plane =
                    _mm_add_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3FF)), _mm_set1_epi16(0x40));
                __m128i highBytes =
                    _mm_or_si128(_mm_or_si128(_mm_srli_epi16(plane, 8), _mm_set1_epi16(0xF0)),
                                 _mm_slli_epi16(_mm_or_si128(_mm_and_si128(_mm_srli_epi16(plane, 2),
                                                                           _mm_set1_epi16(0x3F)),
                                                             _mm_set1_epi16(0x80)),
                                                8));
                __m128i before = _mm_slli_si128(plane, 2); // lane k: lane k - 1's
                __m128i lowBytes = _mm_or_si128(
                    _mm_or_si128(_mm_slli_epi16(_mm_and_si128(before, _mm_set1_epi16(3)), 4),
                                 _mm_and_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xF))),
                    _mm_or_si128(trail, _mm_set1_epi16(0x80)));
                lanes = Select(high, highBytes, Select(low, lowBytes, lanes));
                twoMask |= otherMask;
                __m128i packed = _mm_shuffle_epi8(
                    lanes,
                    _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[twoMask])));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
                o += table.size[twoMask];
                i += 8;
                continue;
            }
            if ((highMask | lowMask) == 0) {
                // Three-byte characters (the lanes that do not fit): 1110xxxx
                // 10xxxxxx 10xxxxxx. Their last two bytes take the place of
                // a two-byte lane's bytes; the lead byte goes before them.
                __m128i other = _mm_cmpeq_epi16(fit, zero);
                __m128i middle =
                    _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0x3F)),
                                 _mm_set1_epi16(0x80));
                __m128i tail = Select(other, _mm_or_si128(trail, middle), lanes);
                __m128i lead3 = _mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0));
                const uint8_t* spread = kPackTable3.spread;
                o = PackThree(_mm_unpacklo_epi16(tail, zero), _mm_unpacklo_epi16(lead3, zero),
                              _mm_unpacklo_epi16(other, other),
                              spread[twoMask & 0xF] + spread[otherMask & 0xF], o);
                o = PackThree(_mm_unpackhi_epi16(tail, zero), _mm_unpackhi_epi16(lead3, zero),
                              _mm_unpackhi_epi16(other, other),
                              spread[twoMask >> 4] + spread[otherMask >> 4], o);
                i += 8;
                continue;
            }
        }
        // The lanes before the first unit this block cannot take are
        // written (the packed bytes keep their order), then that unit on
        // its own; the next block starts after it.
        __m128i packed = _mm_shuffle_epi8(
            lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[twoMask])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
        uint32_t k = static_cast<uint32_t>(__builtin_ctz(otherMask));
        o += table.size[twoMask & ((1u << k) - 1)] - 8 + k;
        i += k;
        uint32_t u = p[i];
        if (u - 0xD800u < 0x800u) {
            uint32_t low = i + 1 < n ? static_cast<uint32_t>(p[i + 1]) : 0;
            if (u >= 0xDC00 || low - 0xDC00u >= 0x400u)
                break; // lone, or the pair is cut: the caller's
            if (B == EBytes::Utf8)
                o = PutUtf8Pair(u, low, o);
            else
                *o++ = '?';
            i += 2;
        } else {
            if (B == EBytes::Utf8)
                o = PutUtf8Three(u, o);
            else
                *o++ = Cp1252::FromCodePoint(u);
            i++;
        }
    }
    *written = static_cast<uint32_t>(o - start);
    return i;
}

} // namespace

uint32_t EncodeUtf8(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written) {
    return Encode<EBytes::Utf8>(p, n, newline, o, written);
}

uint32_t EncodeAnsi(const wchar_t* p, uint32_t n, SNewline newline, uint8_t* o, uint32_t* written) {
    return Encode<EBytes::Ansi>(p, n, newline, o, written);
}

#else

uint32_t EncodeUtf8(const wchar_t*, uint32_t, SNewline, uint8_t*, uint32_t* written) {
    *written = 0;
    return 0;
}

uint32_t EncodeAnsi(const wchar_t*, uint32_t, SNewline, uint8_t*, uint32_t* written) {
    *written = 0;
    return 0;
}

#endif

} // namespace ShortCharEncoder
