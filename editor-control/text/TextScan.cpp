#include "TextScan.h"

#include "base/Utf16.h"

#include <cstring>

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

// Sums the sixteen-bit lanes of a counter.
__attribute__((target("sse2"))) int SumLanes(__m128i acc) {
    __m128i sums = _mm_madd_epi16(acc, _mm_set1_epi16(1));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0x4E));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, 0xB1));
    return _mm_cvtsi128_si32(sums);
}

// The blocks of eight units from unit i on that one counter takes: each
// sixteen-bit lane counts up to 0x7FFF matches before it is folded.
inline int CounterBlocks(int units, int i) {
    int blocks = (units - i) / 8;
    return blocks > 0x7FFF ? 0x7FFF : blocks;
}

// The units of p that Match matches: Match::Lanes marks them in a vector of
// eight, Match::Unit tells one unit.
template <class Match>
__attribute__((target("sse2"))) int CountMatchesSse2(const wchar_t* p, int units) {
    int total = 0;
    int i = 0;
    while (units - i >= 8) {
        const int blocks = CounterBlocks(units, i);
        __m128i acc = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, i += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            acc = _mm_sub_epi16(acc, Match::Lanes(v));
        }
        total += SumLanes(acc);
    }
    for (; i < units; ++i)
        total += Match::Unit(p[i]);
    return total;
}

struct SNewlineMatch {
    __attribute__((target("sse2"))) static __m128i Lanes(__m128i v) {
        return _mm_cmpeq_epi16(v, _mm_set1_epi16(0x000A));
    }
    static bool Unit(unsigned u) { return u == L'\n'; }
};

struct SLowSurrogateMatch {
    __attribute__((target("sse2"))) static __m128i Lanes(__m128i v) {
        return _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFC00))),
                               _mm_set1_epi16(static_cast<short>(0xDC00)));
    }
    static bool Unit(unsigned u) { return IsLow(u); }
};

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

__attribute__((target("sse2"))) int FindUnitSse2(const wchar_t* p, int units, wchar_t u) {
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(u));
    int i = 0;
    for (; units - i >= 8; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
        if (mask != 0)
            return i + __builtin_ctz(static_cast<unsigned>(mask)) / 2;
    }
    for (; i < units; ++i) {
        if (p[i] == u)
            return i;
    }
    return units;
}

// Validates with the unit before each unit at hand (a second load one unit
// back): a low surrogate must follow a high one and only it. Returns the
// number of pairs, or -1 at broken UTF-16.
__attribute__((target("sse2"))) int CountPairsCheckedSse2(const wchar_t* p, int units) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFC00));
    const __m128i low = _mm_set1_epi16(static_cast<short>(0xDC00));
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xD800));
    if (IsLow(p[0]) || IsHigh(p[units - 1]))
        return -1;
    int lows = 0;
    int i = 1;
    while (units - i >= 8) {
        const int blocks = CounterBlocks(units, i);
        __m128i bad = _mm_setzero_si128();
        __m128i lowCount = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, i += 8) {
            __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            __m128i lo = _mm_cmpeq_epi16(_mm_and_si128(cur, mask), low);
            __m128i hiBefore = _mm_cmpeq_epi16(_mm_and_si128(prev, mask), high);
            bad = _mm_or_si128(bad, _mm_xor_si128(lo, hiBefore));
            lowCount = _mm_sub_epi16(lowCount, lo);
        }
        if (_mm_movemask_epi8(bad) != 0)
            return -1;
        lows += SumLanes(lowCount);
    }
    for (; i < units; ++i) {
        if (IsLow(p[i]) != IsHigh(p[i - 1]))
            return -1;
        lows += IsLow(p[i]);
    }
    return lows;
}

// Counts newlines and notes a newline after a space (a second load one unit
// back) and any surrogate; only a text with surrogates takes the second pass
// that checks and counts the pairs.
__attribute__((target("sse2"))) bool ScanTextSse2(const wchar_t* p, int units, STextFacts* f) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    const __m128i space = _mm_set1_epi16(0x0020);
    const __m128i surMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i sur = _mm_set1_epi16(static_cast<short>(0xD800));
    int newlines = p[0] == L'\n';
    bool surrogates = IsSurrogate(p[0]);
    __m128i anySur = _mm_setzero_si128();
    __m128i drop = _mm_setzero_si128();
    int i = 1;
    while (units - i >= 8) {
        const int blocks = CounterBlocks(units, i);
        __m128i newlineCount = _mm_setzero_si128();
        for (int b = 0; b < blocks; ++b, i += 8) {
            __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
            __m128i nl = _mm_cmpeq_epi16(cur, newline);
            newlineCount = _mm_sub_epi16(newlineCount, nl);
            anySur = _mm_or_si128(anySur, _mm_cmpeq_epi16(_mm_and_si128(cur, surMask), sur));
            drop = _mm_or_si128(drop, _mm_and_si128(nl, _mm_cmpeq_epi16(prev, space)));
        }
        newlines += SumLanes(newlineCount);
    }
    bool spaceBeforeNewline = _mm_movemask_epi8(drop) != 0;
    surrogates = surrogates || _mm_movemask_epi8(anySur) != 0;
    for (; i < units; ++i) {
        unsigned u = p[i];
        surrogates = surrogates || IsSurrogate(u);
        if (u == L'\n') {
            ++newlines;
            spaceBeforeNewline = spaceBeforeNewline || p[i - 1] == L' ';
        }
    }
    int pairs = 0;
    if (surrogates) {
        pairs = CountPairsCheckedSse2(p, units);
        if (pairs < 0)
            return false;
    }
    f->newlines = newlines;
    f->pairs = pairs;
    f->spaceBeforeNewline = spaceBeforeNewline;
    return true;
}

// Sixteen units at a time, the newlines of a block taken from a bit mask,
// the block copied to dst as well when there is one; only for a text without
// surrogates, where a character index is the unit offset less a constant. A
// block with at most two newlines (nearly all of them) writes two entries
// without a branch that depends on the data; entries beyond the block's own
// are overwritten later, so this runs while two more newlines are still to
// come. Returns the units done, a multiple of sixteen; *done receives the
// entries written for them.
template <bool kCopy>
__attribute__((target("sse2"))) int IndexNewlinesSse2(wchar_t* dst, const wchar_t* p, int units,
                                                      int newlines, int* starts, int* charStarts,
                                                      int unitBase, int charBase, int* done) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    const int charLess = unitBase - charBase;
    int* s = starts;
    int* const sLast = starts + newlines - 2; // the last entry with one after it
    int* c = charStarts;
    int i = 0;
    int at = unitBase + 1; // the entry of a newline at unit i
    for (; units - i >= 16 && s <= sLast; i += 16, at += 16) {
        __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        if (kCopy) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), va);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), vb);
        }
        unsigned nl = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(va, newline), _mm_cmpeq_epi16(vb, newline))));
        const unsigned second = nl & (nl - 1);
        if ((second & (second - 1)) != 0) {
            for (; nl != 0; nl &= nl - 1) {
                const int e = at + __builtin_ctz(nl);
                *s++ = e;
                *c++ = e - charLess;
            }
            continue;
        }
        const int e1 = at + __builtin_ctz(nl | 0x10000u);
        const int e2 = at + __builtin_ctz(second | 0x10000u);
        s[0] = e1;
        s[1] = e2;
        c[0] = e1 - charLess;
        c[1] = e2 - charLess;
        const int n = (nl != 0) + (second != 0);
        s += n;
        c += n;
    }
    *done = static_cast<int>(s - starts);
    return i;
}

#endif

} // namespace

int CountChars(const wchar_t* p, int units) {
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 64 && HasSse2())
        return units - CountMatchesSse2<SLowSurrogateMatch>(p, units);
#endif
    return tlib::CountCodePoints(p, units);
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

int FindUnit(const wchar_t* p, int units, wchar_t u) {
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 16 && HasSse2())
        return FindUnitSse2(p, units, u);
#endif
    for (int i = 0; i < units; ++i) {
        if (p[i] == u)
            return i;
    }
    return units;
}

int CountNewlines(const wchar_t* p, int units) {
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 64 && HasSse2())
        return CountMatchesSse2<SNewlineMatch>(p, units);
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

bool ScanText(const wchar_t* p, int units, STextFacts* facts) {
    *facts = STextFacts();
    if (units <= 0)
        return true;
#ifdef INK_HAVE_SSE2_PATH
    if (units >= 64 && HasSse2())
        return ScanTextSse2(p, units, facts);
#endif
    STextFacts f;
    for (int i = 0; i < units; ++i) {
        unsigned u = p[i];
        if (u == L'\n') {
            ++f.newlines;
            f.spaceBeforeNewline = f.spaceBeforeNewline || (i > 0 && p[i - 1] == L' ');
        } else if (IsSurrogate(u)) {
            if (!IsHigh(u) || i + 1 >= units || !IsLow(p[i + 1]))
                return false;
            ++i;
            ++f.pairs;
        }
    }
    *facts = f;
    return true;
}

namespace {

// Entries from unit i on, one unit at a time, the k-th entry next.
void IndexNewlinesFrom(const wchar_t* p, int units, int i, int k, int newlines, int* starts,
                       int* charStarts, int unitBase, int charBase) {
    int lows = 0;
    for (; i < units && k < newlines; ++i) {
        unsigned u = p[i];
        if (u == L'\n') {
            starts[k] = unitBase + i + 1;
            charStarts[k] = charBase + i + 1 - lows;
            ++k;
        } else if (IsLow(u)) {
            ++lows;
        }
    }
}

} // namespace

void IndexNewlines(const wchar_t* p, int units, int newlines, int pairs, int* starts,
                   int* charStarts, int unitBase, int charBase) {
    int i = 0, k = 0;
#ifdef INK_HAVE_SSE2_PATH
    if (pairs == 0 && units >= 64 && HasSse2())
        i = IndexNewlinesSse2<false>(nullptr, p, units, newlines, starts, charStarts, unitBase,
                                     charBase, &k);
#endif
    // Without surrogates before i, the plain loop's count of them starts at 0.
    IndexNewlinesFrom(p, units, i, k, newlines, starts, charStarts, unitBase, charBase);
}

void CopyAndIndexNewlines(wchar_t* dst, const wchar_t* p, int units, int newlines, int pairs,
                          int* starts, int* charStarts, int unitBase, int charBase) {
    int i = 0, k = 0;
#ifdef INK_HAVE_SSE2_PATH
    if (pairs == 0 && units >= 64 && HasSse2())
        i = IndexNewlinesSse2<true>(dst, p, units, newlines, starts, charStarts, unitBase, charBase,
                                    &k);
#endif
    std::memcpy(dst + i, p + i, static_cast<size_t>(units - i) * sizeof(wchar_t));
    IndexNewlinesFrom(p, units, i, k, newlines, starts, charStarts, unitBase, charBase);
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
