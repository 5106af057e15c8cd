#include "CTextIndexer.h"

#include "TextScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define INK_HAVE_SSE2_PATH 1
#endif

namespace Inkwell {

using TextScan::IsHigh;
using TextScan::IsLow;
using TextScan::IsSurrogate;

CTextIndexer::CTextIndexer(const wchar_t* src, int units, wchar_t* dst)
    : pos(src), end(src + units), dst(dst), d(dst), lineStart(dst), lineStarts(nullptr),
      lineCharStarts(nullptr), capacity(0), line(0), pairs(0), stripped(false) {}

CTextIndexer::EResult CTextIndexer::Run(int* starts, int* charStarts, int entries) {
    lineStarts = starts;
    lineCharStarts = charStarts;
    capacity = entries;
    const wchar_t* s = pos;
#ifdef INK_HAVE_SSE2_PATH
    if (TextScan::HasSse2())
        return Blocks(s);
#endif
    return Plain(s, end, pos);
}

// The newline has been read; writes it after dropping the spaces that end
// the line.
void CTextIndexer::EndLine() {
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
bool CTextIndexer::Pair(const wchar_t*& s) {
    if (!IsHigh(*s) || s + 1 == end || !IsLow(s[1]))
        return false;
    d[0] = s[0];
    d[1] = s[1];
    d += 2;
    s += 2;
    ++pairs;
    return true;
}

// Copies from s until at least stop (a pair may end one unit later); next
// receives where it stopped.
CTextIndexer::EResult CTextIndexer::Plain(const wchar_t* s, const wchar_t* stop,
                                          const wchar_t*& next) {
    EResult result = kDone;
    while (s < stop) {
        wchar_t u = *s;
        if (u == L'\n') {
            if (line + 3 > capacity) {
                result = kFull;
                break;
            }
            EndLine();
            ++s;
        } else if (IsSurrogate(u)) {
            if (!Pair(s)) {
                result = kInvalid;
                break;
            }
        } else {
            *d++ = u;
            ++s;
        }
    }
    next = s;
    return result;
}

#ifdef INK_HAVE_SSE2_PATH

__attribute__((target("sse2"))) CTextIndexer::EResult CTextIndexer::Blocks(const wchar_t* s) {
    const __m128i newline = _mm_set1_epi16(0x000A);
    const __m128i space = _mm_set1_epi16(0x0020);
    const __m128i surMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i sur = _mm_set1_epi16(static_cast<short>(0xD800));
    // The loop keeps its state in a few locals (x86 has few registers); the
    // members are brought up to date around the plain loop.
    int out = static_cast<int>(d - dst);
    int* starts = lineStarts;
    int* charStarts = lineCharStarts;
    int n = line;
    int pairCount = pairs;
    // The unit before the block is a space of the current line.
    unsigned lastSpace = d > lineStart && d[-1] == L' ' ? 1u : 0u;
    while (end - s >= 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
        unsigned nl = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, newline), _mm_cmpeq_epi16(b, newline))));
        unsigned sp = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_cmpeq_epi16(a, space), _mm_cmpeq_epi16(b, space))));
        unsigned su = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, surMask), sur),
                                              _mm_cmpeq_epi16(_mm_and_si128(b, surMask), sur))));
        unsigned second = nl & (nl - 1);
        if ((su | (nl & ((sp << 1) | lastSpace)) | (second & (second - 1))) != 0 ||
            n + 3 > capacity) {
            // Slow block: one unit at a time (a pair may take one more).
            d = dst + out;
            line = n;
            lineStart = dst + starts[n];
            EResult r = Plain(s, s + 16, s);
            if (r != kDone) {
                pos = s;
                return r;
            }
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
        // Entries past the newlines found are written too, and overwritten
        // later (there is room for them).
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
    return Plain(s, end, pos);
}

#else

CTextIndexer::EResult CTextIndexer::Blocks(const wchar_t* s) {
    return Plain(s, end, pos);
}

#endif

} // namespace Inkwell
