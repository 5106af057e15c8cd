#include "BlockIndent.h"

#include "TextScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define INK_HAVE_SSE2_PATH 1
#endif

namespace Inkwell {
namespace BlockIndent {

namespace {

// A line that is not empty starts at unit j (0 <= j < units).
inline bool StartsLine(const wchar_t* src, int j) {
    return src[j] != L'\n' && (j == 0 || src[j - 1] == L'\n');
}

// The plain loops go on from unit i, with t tabs put in (d units taken out)
// so far; the line start at i, if any, has been dealt with.
void IndentFrom(const wchar_t* src, int units, wchar_t* dst, int i, int t) {
    for (; i < units; ++i) {
        dst[i + t] = src[i];
        if (src[i] == L'\n' && i + 1 < units && src[i + 1] != L'\n') {
            ++t;
            dst[i + t] = L'\t';
        }
    }
}

void UnindentFrom(const wchar_t* src, int units, wchar_t* dst, int i, int d) {
    for (; i < units; ++i) {
        dst[i - d] = src[i];
        if (src[i] == L'\n' && i + 1 < units && src[i + 1] != L'\n') {
            ++i; // the first unit of the next line goes
            ++d;
        }
    }
}

#ifdef INK_HAVE_SSE2_PATH

// The units of the eight at src that start a line that is not empty (each
// compared with the unit before it, from a second load one unit back), one
// bit per unit.
__attribute__((target("sse2"))) inline unsigned LineStartBits(const wchar_t* src) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    __m128i cur = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), newline);
    __m128i prev =
        _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src - 1)), newline);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_andnot_si128(cur, prev), _mm_setzero_si128())));
}

__attribute__((target("sse2"))) int CountNonEmptySse2(const wchar_t* src, int units) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    int total = StartsLine(src, 0) ? 1 : 0;
    int j = 1;
    while (units - j >= 8) {
        int blocks = (units - j) / 8;
        if (blocks > 0x7FFF)
            blocks = 0x7FFF;
        __m128i acc = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, j += 8) {
            __m128i cur = _mm_cmpeq_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)), newline);
            __m128i prev = _mm_cmpeq_epi16(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j - 1)), newline);
            // A unit other than a newline after a newline.
            acc = _mm_sub_epi16(acc, _mm_andnot_si128(cur, prev));
        }
        __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        total += _mm_cvtsi128_si32(sums);
    }
    for (; j < units; ++j)
        total += StartsLine(src, j);
    return total;
}

// Blocks of eight units from unit 1 on; unit 0 and the units after the last
// block go through the plain loop. A block is stored where it goes; for each
// line start in it, a tab is written there and the rest of the block stored
// again one unit further on (or, for Unindent, one unit back without the
// unit there). A block with one line start or none (nearly all of them) does
// this without a branch that depends on the data: without a line start, the
// tab and the second store land after the block, where the next block's
// stores overwrite them.
__attribute__((target("sse2"))) void IndentSse2(const wchar_t* src, int units, wchar_t* dst) {
    dst[0] = L'\t';
    int t = src[0] != L'\n';
    dst[t] = src[0];
    // Each store ends within the units written so far plus nine: the result
    // holds them while seventeen units of src are left.
    int i = 1;
    for (; units - i >= 17; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + t),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        unsigned starts = LineStartBits(src + i);
        if ((starts & (starts - 1)) == 0) {
            const int q = i + __builtin_ctz(starts | 0x100u);
            dst[q + t] = L'\t';
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + q + t + 1),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q)));
            t += starts != 0;
            continue;
        }
        for (; starts != 0; starts &= starts - 1) {
            const int q = i + __builtin_ctz(starts);
            dst[q + t] = L'\t';
            ++t;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + q + t),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q)));
        }
    }
    // The plain loop puts the tab after each newline it copies.
    if (i < units && src[i - 1] == L'\n' && src[i] != L'\n') {
        dst[i + t] = L'\t';
        ++t;
    }
    IndentFrom(src, units, dst, i, t);
}

__attribute__((target("sse2"))) void UnindentSse2(const wchar_t* src, int units, wchar_t* dst) {
    int d = src[0] != L'\n';
    dst[0] = src[0];
    // A store may reach eight units beyond the block's own; with 40 units of
    // src left, the units still to be written (at least half of them, as
    // every unit taken out follows a newline that stays) cover that.
    int i = 1;
    for (; units - i >= 40; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i - d),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        unsigned starts = LineStartBits(src + i);
        if ((starts & (starts - 1)) == 0) {
            const int q = i + __builtin_ctz(starts | 0x100u);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + q - d),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q + 1)));
            d += starts != 0;
            continue;
        }
        for (; starts != 0; starts &= starts - 1) {
            const int q = i + __builtin_ctz(starts);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + q - d),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + q + 1)));
            ++d;
        }
    }
    // The plain loop takes out the unit after each newline it copies.
    if (i < units && src[i - 1] == L'\n' && src[i] != L'\n') {
        ++i;
        ++d;
    }
    UnindentFrom(src, units, dst, i, d);
}

#endif

const int kBlockMinimum = 64; // shorter texts take the plain loops

} // namespace

int CountNonEmptyLines(const wchar_t* src, int units) {
    if (units <= 0)
        return 0;
#ifdef INK_HAVE_SSE2_PATH
    if (units >= kBlockMinimum && TextScan::HasSse2())
        return CountNonEmptySse2(src, units);
#endif
    int total = 0;
    for (int j = 0; j < units; ++j)
        total += StartsLine(src, j);
    return total;
}

void Indent(const wchar_t* src, int units, wchar_t* dst) {
    if (units <= 0)
        return;
#ifdef INK_HAVE_SSE2_PATH
    if (units >= kBlockMinimum && TextScan::HasSse2()) {
        IndentSse2(src, units, dst);
        return;
    }
#endif
    int t = 0;
    if (src[0] != L'\n') {
        dst[0] = L'\t';
        t = 1;
    }
    IndentFrom(src, units, dst, 0, t);
}

void Unindent(const wchar_t* src, int units, wchar_t* dst) {
    if (units <= 0)
        return;
#ifdef INK_HAVE_SSE2_PATH
    if (units >= kBlockMinimum && TextScan::HasSse2()) {
        UnindentSse2(src, units, dst);
        return;
    }
#endif
    if (src[0] != L'\n')
        UnindentFrom(src, units, dst, 1, 1);
    else
        UnindentFrom(src, units, dst, 0, 0);
}

} // namespace BlockIndent
} // namespace Inkwell
