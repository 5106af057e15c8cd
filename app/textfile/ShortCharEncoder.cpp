#include "app/textfile/ShortCharEncoder.h"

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

constexpr SPackTable kPackTable;

enum class EBytes { Utf8, Ansi };

template <EBytes B>
__attribute__((target("ssse3"))) uint32_t Encode(const wchar_t* p, uint32_t n, SNewline newline,
                                                 uint8_t* o, uint32_t* written) {
    const SPackTable& table = kPackTable;
    const __m128i lf = _mm_set1_epi16(10);
    const __m128i newlineBytes = _mm_set1_epi16(static_cast<short>(newline.bytes));
    const __m128i newlineTwo = newline.twoBytes ? _mm_set1_epi16(-1) : _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(-1);
    uint8_t* const start = o;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i isLf = _mm_cmpeq_epi16(v, lf);
        __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x80)), zero);
        // Lanes written as they are (their low byte), and lanes the run
        // cannot take.
        __m128i plain, other, lanes, two;
        if (B == EBytes::Utf8) {
            plain = ascii;
            other = _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-0x800)), zero),
                                  ones);
            // 110xxxxx 10xxxxxx: the lead byte low, the trail byte high.
            __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
            __m128i trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                         _mm_set1_epi16(static_cast<short>(0x8000)));
            lanes = _mm_or_si128(_mm_and_si128(ascii, v),
                                 _mm_andnot_si128(ascii, _mm_or_si128(lead, trail)));
            two = _mm_andnot_si128(ascii, ones);
        } else {
            // 0xA0..0xFF: (v - 0xA0) below 0x60, unsigned, as a signed
            // compare after moving the range to the bottom.
            __m128i shifted = _mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(0x80A0)));
            __m128i latin = _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(0x8060)));
            plain = _mm_or_si128(ascii, latin);
            other = _mm_xor_si128(plain, ones);
            lanes = v;
            two = zero;
        }
        // LF, ASCII itself, becomes the newline.
        lanes = _mm_or_si128(_mm_andnot_si128(isLf, lanes), _mm_and_si128(isLf, newlineBytes));
        two = _mm_or_si128(_mm_andnot_si128(isLf, two), _mm_and_si128(isLf, newlineTwo));
        uint32_t twoMask =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(two, zero))) & 0xFF;
        uint32_t otherMask =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(other, zero))) & 0xFF;
        __m128i packed = _mm_shuffle_epi8(
            lanes, _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffle[twoMask])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), packed);
        if (otherMask != 0) {
            // The lanes before the first other unit are written (the packed
            // bytes keep their order); the rest is left.
            uint32_t k = static_cast<uint32_t>(__builtin_ctz(otherMask));
            o += k + static_cast<uint32_t>(__builtin_popcount(twoMask & ((1u << k) - 1)));
            i += k;
            break;
        }
        o += table.size[twoMask];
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
