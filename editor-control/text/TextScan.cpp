#include "TextScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define INK_HAVE_SSE2_PATH 1
#endif

namespace Inkwell {
namespace TextScan {

bool HasSse2() {
#ifdef INK_HAVE_SSE2_PATH
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2") != 0;
    }();
    return has;
#else
    return false;
#endif
}

namespace {

#ifdef INK_HAVE_SSE2_PATH

__attribute__((target("sse2"))) int CountNewlinesSse2(const wchar_t* p, int units) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    int total = 0;
    int i = 0;
    while (units - i >= 8) {
        // Each 16-bit lane counts up to 0x7FFF matches before it is folded.
        int blocks = (units - i) / 8;
        if (blocks > 0x7FFF)
            blocks = 0x7FFF;
        __m128i acc = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(v, newline));
        }
        __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        total += _mm_cvtsi128_si32(sums);
    }
    for (; i < units; ++i)
        total += p[i] == L'\n';
    return total;
}

__attribute__((target("sse2"))) int CountLowSurrogatesSse2(const wchar_t* p, int units) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i low = _mm_set1_epi16(static_cast<short>(0xDC00));
    int total = 0;
    int i = 0;
    while (units - i >= 8) {
        int blocks = (units - i) / 8;
        if (blocks > 0x7FFF)
            blocks = 0x7FFF;
        __m128i acc = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_and_si128(v, mask), low));
        }
        __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
        total += _mm_cvtsi128_si32(sums);
    }
    for (; i < units; ++i)
        total += IsLow(p[i]);
    return total;
}

__attribute__((target("sse2"))) void MoveAndAddSse2(int* dst, const int* src, int n, int delta) {
    const __m128i add = _mm_set1_epi32(delta);
    int i;
    if (dst <= src) {
        for (i = 0; i + 4 <= n; i += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(v, add));
        }
        for (; i < n; ++i)
            dst[i] = src[i] + delta;
    } else {
        for (i = n; i >= 4; i -= 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i - 4));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i - 4), _mm_add_epi32(v, add));
        }
        for (; i > 0; --i)
            dst[i - 1] = src[i - 1] + delta;
    }
}

#endif

} // namespace

int CountChars(const wchar_t* p, int units) {
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 64 && HasSse2())
        return units - CountLowSurrogatesSse2(p, units);
#endif
    int lows = 0;
    for (int i = 0; i < units; ++i)
        lows += IsLow(p[i]);
    return units - lows;
}

bool CountCharsChecked(const wchar_t* p, int units, int* chars) {
    int pairs = 0;
    for (int i = 0; i < units; ++i) {
        unsigned u = p[i];
        if (!IsSurrogate(u))
            continue;
        if (!IsHigh(u) || i + 1 >= units || !IsLow(p[i + 1]))
            return false;
        ++i;
        ++pairs;
    }
    *chars = units - pairs;
    return true;
}

int UnitsOfChars(const wchar_t* p, int chars) {
    int pos = 0;
    for (int c = 0; c < chars; ++c)
        pos += IsHigh(p[pos]) ? 2 : 1;
    return pos;
}

int CountNewlines(const wchar_t* p, int units) {
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 64 && HasSse2())
        return CountNewlinesSse2(p, units);
#endif
    int n = 0;
    for (int i = 0; i < units; ++i)
        n += p[i] == L'\n';
    return n;
}

int EstimateNewlines(const wchar_t* p, int units) {
    const int window = 32768;
    const int windows = 32;
    if (units <= 2 * window * windows)
        return CountNewlines(p, units);
    // Windows spread evenly over the text, scaled up, with a little to spare.
    int64_t found = 0;
    for (int k = 0; k < windows; ++k) {
        int64_t start = static_cast<int64_t>(units - window) * k / (windows - 1);
        found += CountNewlines(p + start, window);
    }
    int64_t estimate = found * units / (static_cast<int64_t>(window) * windows);
    return static_cast<int>(estimate + estimate / 50 + 256);
}

void MoveAndAdd(int* dst, const int* src, int n, int delta) {
    if (n <= 0 || (dst == src && delta == 0))
        return;
#ifdef INK_HAVE_SSE2_PATH
    if (n >= 16 && HasSse2()) {
        MoveAndAddSse2(dst, src, n, delta);
        return;
    }
#endif
    if (dst <= src) {
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] + delta;
    } else {
        for (int i = n; i > 0; --i)
            dst[i - 1] = src[i - 1] + delta;
    }
}

} // namespace TextScan
} // namespace Inkwell
