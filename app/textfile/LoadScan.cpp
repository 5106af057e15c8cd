/*
 * Implements the loading scans, each picking at run time between an SSE2 path (x86 builds, when
 * the processor has SSE2) and a plain one. Newline conversion shares ConvertRange and
 * SNewlineState between both paths. The SSE2 path only moves blocks of eight units without CR or
 * LF at once, and hands every other block and the tail to the same per-unit code.
 */
#include "app/textfile/LoadScan.h"

#include "app/textfile/Cp1252.h"
#include "app/textfile/TextFormat.h"
#include "editor-control/text/TextScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define QB_LOADSCAN_SSE2 1
#endif

namespace LoadScan {

namespace {

// What the conversion has seen so far.
struct SNewlineState {
    bool loneLf = false;
    // Only the first CR sets it, so later CRs cannot change the kind; a lone LF anywhere overrides
    // it in Result.
    uint8_t firstCr = 0; // nlWindows or nlMac once a CR was met
};

// Converts text[r, end) writing at w; a CR LF pair whose CR lies before end
// is taken whole (r may end one past end). Returns the new read index.
inline uint32_t ConvertRange(wchar_t* text, uint32_t count, uint32_t r, uint32_t end, uint32_t& w,
                             SNewlineState& s) {
    for (; r < end; r++) {
        wchar_t c = text[r];
        if (c == L'\r') {
            // The pair test looks at count, not end, so a CR that ends a range still takes the LF
            // after it. For "ab\r\n" with the range ending after the CR at 2, r stops at 4, one
            // past end.
            bool pair = r + 1 < count && text[r + 1] == L'\n';
            if (s.firstCr == 0)
                s.firstCr = static_cast<uint8_t>(pair ? nlWindows : nlMac);
            if (pair)
                r++;
            c = L'\n';
        } else if (c == L'\n') {
            // A LF after a CR was taken with it: this one stands alone.
            s.loneLf = true;
        }
        text[w++] = c;
    }
    return r;
}

uint8_t Result(const SNewlineState& s) {
    // For "a\r\nb\nc" the CR sets Windows, but the lone LF gives Unix.
    return s.loneLf ? static_cast<uint8_t>(nlUnix) : s.firstCr;
}

inline bool IsPlainAscii(wchar_t u) {
    return (u >= 0x20 && u <= 0x7E) || u == L'\t' || u == L'\n';
}

#ifdef QB_LOADSCAN_SSE2

// The target attribute lets this code use SSE2 intrinsics in a build whose baseline lacks them; it
// runs only after HasSse2.
__attribute__((target("sse2"))) uint8_t DetectAndConvertSse2(wchar_t* text, uint32_t& count) {
    SNewlineState s;
    const __m128i cr = _mm_set1_epi16(L'\r'), lf = _mm_set1_epi16(L'\n');
    uint32_t r = 0, w = 0;
    while (r + 8 <= count) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + r));
        __m128i either = _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf));
        if (_mm_movemask_epi8(either) == 0) {
            // The eight units were loaded before anything is written, and
            // the write index never passes the read index.
            if (w != r)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(text + w), v);
            r += 8;
            w += 8;
        } else {
            // A block holding CR or LF goes unit by unit; r may return one past the block, and the
            // next block starts there.
            r = ConvertRange(text, count, r, r + 8, w, s);
        }
    }
    ConvertRange(text, count, r, count, w, s);
    count = w;
    return Result(s);
}

__attribute__((target("sse2"))) bool AllPlainAsciiSse2(const wchar_t* text, uint32_t count) {
    // Unsigned u - 0x20 < 0x5F, as a signed compare after flipping the top
    // bit.
    const __m128i low = _mm_set1_epi16(0x20), flip = _mm_set1_epi16(-0x8000);
    const __m128i limit = _mm_set1_epi16(static_cast<short>(0x5F ^ 0x8000));
    const __m128i tab = _mm_set1_epi16(L'\t'), lf = _mm_set1_epi16(L'\n');
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Example: 0x7E gives 0x805E, below the limit 0x805F as signed values. 0x7F gives the
        // limit itself, and 0x1F wraps to 0xFFFF, flipped to 0x7FFF, a positive value above the
        // negative limit.
        __m128i printable = _mm_cmplt_epi16(_mm_xor_si128(_mm_sub_epi16(v, low), flip), limit);
        __m128i ok =
            _mm_or_si128(printable, _mm_or_si128(_mm_cmpeq_epi16(v, tab), _mm_cmpeq_epi16(v, lf)));
        // Each unit fills two mask bits, so 0xFFFF means all eight units passed.
        if (_mm_movemask_epi8(ok) != 0xFFFF)
            return false;
    }
    return AllPlainAsciiPlain(text + i, count - i);
}

__attribute__((target("sse2"))) void DecodeCp1252Sse2(const uint8_t* bytes, uint32_t count,
                                                      wchar_t* out) {
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // A zero sign mask means all sixteen bytes are below 0x80. Interleaving them with zero
        // bytes gives each one as a 16-bit unit of the same value, written as two stores of eight
        // units.
        if (_mm_movemask_epi8(v) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            // One byte at 0x80 or above sends the whole block through the table.
            DecodeCp1252Plain(bytes + i, 16, out + i);
        }
    }
    DecodeCp1252Plain(bytes + i, count - i, out + i);
}

#endif

} // namespace

uint8_t DetectAndConvertPlain(wchar_t* text, uint32_t& count) {
    SNewlineState s;
    uint32_t w = 0;
    ConvertRange(text, count, 0, count, w, s);
    count = w;
    return Result(s);
}

uint8_t DetectAndConvert(wchar_t* text, uint32_t& count) {
#ifdef QB_LOADSCAN_SSE2
    if (Inkwell::TextScan::HasSse2())
        return DetectAndConvertSse2(text, count);
#endif
    return DetectAndConvertPlain(text, count);
}

bool AllPlainAsciiPlain(const wchar_t* text, uint32_t count) {
    for (uint32_t i = 0; i < count; i++)
        if (!IsPlainAscii(text[i]))
            return false;
    return true;
}

bool AllPlainAscii(const wchar_t* text, uint32_t count) {
#ifdef QB_LOADSCAN_SSE2
    if (Inkwell::TextScan::HasSse2())
        return AllPlainAsciiSse2(text, count);
#endif
    return AllPlainAsciiPlain(text, count);
}

void DecodeCp1252Plain(const uint8_t* bytes, uint32_t count, wchar_t* out) {
    for (uint32_t i = 0; i < count; i++)
        out[i] = Cp1252::kToUnicode[bytes[i]];
}

void DecodeCp1252(const uint8_t* bytes, uint32_t count, wchar_t* out) {
#ifdef QB_LOADSCAN_SSE2
    if (Inkwell::TextScan::HasSse2())
        return DecodeCp1252Sse2(bytes, count, out);
#endif
    DecodeCp1252Plain(bytes, count, out);
}

} // namespace LoadScan
