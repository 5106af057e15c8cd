#include "TextScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define INK_HAVE_SSE2_PATH 1
#endif

namespace Inkwell {
namespace TextScan {

namespace {

#ifdef INK_HAVE_SSE2_PATH

bool HasSse2() {
    static const bool has = __builtin_cpu_supports("sse2");
    return has;
}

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

#endif

// State of the copying pass, shared by its two loops.
struct SCopier {
    const wchar_t* src;
    const wchar_t* end;
    wchar_t* dst;
    wchar_t* d;
    wchar_t* lineStart; // first unit of the current line in dst
    int* lineStarts;
    int* lineCharStarts;
    int line;
    int pairs;
    bool stripped;

    // The newline at *s has been read; writes it after dropping the spaces
    // that end the line.
    void EndLine() {
        wchar_t* q = d;
        while (q > lineStart && q[-1] == L' ')
            --q;
        if (q != d)
            stripped = true;
        *q = L'\n';
        d = q + 1;
        ++line;
        int offset = static_cast<int>(d - dst);
        lineStarts[line] = offset;
        lineCharStarts[line] = offset - pairs;
        lineStart = d;
    }

    // A surrogate at *s: copies the pair and advances s, or returns false.
    bool Pair(const wchar_t*& s) {
        if (!IsHigh(*s) || s + 1 == end || !IsLow(s[1]))
            return false;
        d[0] = s[0];
        d[1] = s[1];
        d += 2;
        s += 2;
        ++pairs;
        return true;
    }

    // Copies from s until at least stop (a pair may end one unit later);
    // next receives where it stopped.
    bool Plain(const wchar_t* s, const wchar_t* stop, const wchar_t*& next) {
        while (s < stop) {
            wchar_t u = *s;
            if (u == L'\n') {
                EndLine();
                ++s;
            } else if (IsSurrogate(u)) {
                if (!Pair(s))
                    return false;
            } else {
                *d++ = u;
                ++s;
            }
        }
        next = s;
        return true;
    }

#ifdef INK_HAVE_SSE2_PATH
    // Copies sixteen units at a time. A block without surrogates and without
    // spaces before a newline (nearly all of them) records up to two newlines
    // without a branch that depends on the data; any other block goes
    // through the plain loop.
    __attribute__((target("sse2"))) bool Sse2(const wchar_t* s) {
        const __m128i newline = _mm_set1_epi16(0x000A);
        const __m128i space = _mm_set1_epi16(0x0020);
        const __m128i surMask = _mm_set1_epi16(static_cast<short>(0xF800));
        const __m128i sur = _mm_set1_epi16(static_cast<short>(0xD800));
        // The loop keeps its state in a few locals (x86 has few registers);
        // the members are brought up to date around the plain loop.
        int out = static_cast<int>(d - dst);
        int* starts = lineStarts;
        int* charStarts = lineCharStarts;
        int n = line;
        int pairCount = pairs;
        unsigned lastSpace = 0; // the unit before the block is a space of the current line
        while (end - s >= 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
            unsigned nl = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(a, newline), _mm_cmpeq_epi16(b, newline))));
            unsigned sp = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(a, space), _mm_cmpeq_epi16(b, space))));
            unsigned su = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, surMask), sur),
                                _mm_cmpeq_epi16(_mm_and_si128(b, surMask), sur))));
            unsigned second = nl & (nl - 1);
            if ((su | (nl & ((sp << 1) | lastSpace)) | (second & (second - 1))) != 0) {
                // Slow block: one unit at a time (a pair may take one more).
                d = dst + out;
                line = n;
                lineStart = dst + starts[n];
                if (!Plain(s, s + 16, s))
                    return false;
                out = static_cast<int>(d - dst);
                n = line;
                pairCount = pairs;
                lastSpace = d > lineStart && d[-1] == L' ' ? 1u : 0u;
                continue;
            }
            // The destination never runs ahead of the source: sixteen units
            // always fit.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + out + 8), b);
            // Entries past the newlines found are written too, and
            // overwritten later (the arrays have room for them).
            const int p1 = out + 1 + __builtin_ctz(nl | 0x10000u);
            const int p2 = out + 1 + __builtin_ctz(second | 0x10000u);
            starts[n + 1] = p1;
            charStarts[n + 1] = p1 - pairCount;
            starts[n + 2] = p2;
            charStarts[n + 2] = p2 - pairCount;
            n += (nl != 0) + (second != 0);
            lastSpace = (sp >> 15) & 1u;
            out += 16;
            s += 16;
        }
        d = dst + out;
        line = n;
        lineStart = dst + starts[n];
        return Plain(s, end, s);
    }
#endif
};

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

bool CopyAndIndex(const wchar_t* src, int units, wchar_t* dst, int* lineStarts, int* lineCharStarts,
                  SCopyResult* result) {
    SCopier c{src, src + units, dst, dst, dst, lineStarts, lineCharStarts, 0, 0, false};
    bool ok;
#ifdef INK_HAVE_SSE2_PATH
    if (HasSse2())
        ok = c.Sse2(src);
    else
#endif
        ok = c.Plain(src, src + units, src);
    result->size = static_cast<int>(c.d - dst);
    result->pairs = c.pairs;
    result->stripped = c.stripped;
    return ok;
}

} // namespace TextScan
} // namespace Inkwell
