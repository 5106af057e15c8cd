#include "app/textfile/CTextFormatFilter.h"

#include "app/textfile/CEncodeHelper.h"
#include "app/textfile/Cp1252.h"
#include "app/textfile/ShortCharEncoder.h"
#include "base/WinApi.h"
#include "editor-control/text/TextScan.h"
#include "framework/Exception.h"

#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define QB_HAVE_SSE2_PATH 1
#endif

namespace {

bool IsHigh(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLow(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

#ifdef QB_HAVE_SSE2_PATH

// Copies the run at p (at most n units, in blocks of eight) that encoding E
// writes unit for unit, to o: it stops before the first LF or surrogate, and
// for the byte encodings before the first unit outside ASCII. Each block's
// store is whole, so o needs room for eight units past the run. Returns the
// units taken.
template <int E>
__attribute__((target("sse2"))) uint32_t EncodePlainRun(const wchar_t* p, uint32_t n, uint8_t* o) {
    const __m128i lf = _mm_set1_epi16(10);
    const __m128i surrogateMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const bool bytes = E == ceUtf8 || E == ceAnsi;
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i stop;
        if (bytes) {
            // Outside ASCII covers the surrogates.
            stop = _mm_or_si128(_mm_cmpeq_epi16(v, lf),
                                _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, nonAscii), zero),
                                              _mm_cmpeq_epi16(zero, zero)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(v, v));
        } else {
            stop = _mm_or_si128(_mm_cmpeq_epi16(v, lf),
                                _mm_cmpeq_epi16(_mm_and_si128(v, surrogateMask), surrogate));
            if (E == ceUtf16LE)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), v);
            else
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i),
                                 _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
        }
        uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(stop));
        if (mask != 0)
            return i + static_cast<uint32_t>(__builtin_ctz(mask)) / 2;
    }
    return i;
}

#endif

[[noreturn]] void ThrowInvalid() {
    throw fw::Exception("CTextFormatFilter::WriteChar() - Invalid character");
}

// Room a unit may need: a BMP character in UTF-8 (3), a newline of two units
// in UTF-16 (4). A surrogate pair gives 4 bytes for two units. The vector
// stores may run kSlack bytes past the last byte written.
template <int E> constexpr uint32_t MostPerUnit() {
    return E == ceAnsi ? 2 : E == ceUtf8 ? 3 : 4;
}
const uint32_t kSlack = 16;

// How one block's units are written: the newline's bytes and which vector
// paths the processor has.
struct SCodes {
    uint8_t newline[4];
    uint32_t newlineSize;
    ShortCharEncoder::SNewline shortNewline;
    bool shortRuns; // the byte encodings' runs of short characters (SSSE3)
    bool sse2;      // plain runs copied eight units at a time
};

template <int E> SCodes MakeCodes(uint8_t newlineKind) {
    SCodes codes = {};
    for (wchar_t c : {L'\r', L'\n'}) {
        if ((c == L'\r' && newlineKind == nlUnix) || (c == L'\n' && newlineKind == nlMac))
            continue;
        if (E == ceUtf16LE || E == ceUtf16BE) {
            codes.newline[codes.newlineSize++] = E == ceUtf16LE ? static_cast<uint8_t>(c) : 0;
            codes.newline[codes.newlineSize++] = E == ceUtf16LE ? 0 : static_cast<uint8_t>(c);
        } else {
            codes.newline[codes.newlineSize++] = static_cast<uint8_t>(c);
        }
    }
    const bool bytes = E == ceUtf8 || E == ceAnsi;
    codes.shortRuns = bytes && ShortCharEncoder::Available();
    codes.shortNewline = {static_cast<uint16_t>(codes.newlineSize == 2
                                                    ? codes.newline[0] | codes.newline[1] << 8
                                                    : codes.newline[0]),
                          codes.newlineSize == 2};
#ifdef QB_HAVE_SSE2_PATH
    codes.sse2 = !codes.shortRuns && Inkwell::TextScan::HasSse2();
#endif
    return codes;
}

// Encodes units[0..count) to o, every LF as the newline; o needs room for
// MostPerUnit<E>() bytes a unit and kSlack more. A high surrogate as the
// last unit is left for the caller (its partner lies beyond the run):
// *taken is then count - 1. A lone surrogate throws. Uses no state but its
// arguments, so two threads may encode two runs at once. Returns the end of
// the bytes written.
template <int E>
uint8_t* EncodeRun(const wchar_t* units, uint32_t count, const SCodes& codes, uint8_t* o,
                   uint32_t* taken) {
#ifdef QB_HAVE_SSE2_PATH
    const uint32_t width = E == ceUtf8 || E == ceAnsi ? 1 : 2;
#endif
    uint32_t i = 0;
    while (i < count) {
        if (codes.shortRuns && i + 8 <= count) {
            uint32_t written = 0;
            uint32_t run = E == ceUtf8
                               ? ShortCharEncoder::EncodeUtf8(units + i, count - i,
                                                              codes.shortNewline, o, &written)
                               : ShortCharEncoder::EncodeAnsi(units + i, count - i,
                                                              codes.shortNewline, o, &written);
            i += run;
            o += written;
            if (i >= count)
                break;
        }
#ifdef QB_HAVE_SSE2_PATH
        if (codes.sse2 && i + 8 <= count) {
            uint32_t run = EncodePlainRun<E>(units + i, count - i, o);
            i += run;
            o += run * width;
            if (i >= count)
                break;
        }
#endif
        uint32_t u = units[i++];
        if (u == L'\n') {
            for (uint32_t k = 0; k < codes.newlineSize; k++)
                o[k] = codes.newline[k];
            o += codes.newlineSize;
            continue;
        }
        if (u - 0xD800u < 0x800u) {
            if (u >= 0xDC00)
                ThrowInvalid();
            if (i == count) {
                i--;
                break;
            }
            uint32_t low = units[i++];
            if (low - 0xDC00u >= 0x400u)
                ThrowInvalid();
            if (E == ceUtf16LE || E == ceUtf16BE) {
                int h = E == ceUtf16LE ? 1 : 0;
                o[h] = static_cast<uint8_t>(u >> 8);
                o[1 - h] = static_cast<uint8_t>(u);
                o[2 + h] = static_cast<uint8_t>(low >> 8);
                o[3 - h] = static_cast<uint8_t>(low);
                o += 4;
            } else if (E == ceUtf8) {
                o = ShortCharEncoder::PutUtf8Pair(u, low, o);
            } else {
                *o++ = '?';
            }
            continue;
        }
        if (E == ceUtf8) {
            if (u < 0x80) {
                *o++ = static_cast<uint8_t>(u);
            } else if (u < 0x800) {
                o[0] = static_cast<uint8_t>(0xC0 | u >> 6);
                o[1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
                o += 2;
            } else {
                o = ShortCharEncoder::PutUtf8Three(u, o);
            }
        } else if (E == ceUtf16LE) {
            o[0] = static_cast<uint8_t>(u);
            o[1] = static_cast<uint8_t>(u >> 8);
            o += 2;
        } else if (E == ceUtf16BE) {
            o[0] = static_cast<uint8_t>(u >> 8);
            o[1] = static_cast<uint8_t>(u);
            o += 2;
        } else {
            *o++ = u < 0x80 || (u >= 0xA0 && u <= 0xFF) ? static_cast<uint8_t>(u)
                                                        : Cp1252::FromCodePoint(u);
        }
    }
    *taken = i;
    return o;
}

// Encodes units[0..count) as EncodeRun does, in two pieces at once: the
// first here, the second on the helper, each into its own part of the room
// (count units need count * MostPerUnit<E>() + 3 * kSlack bytes at o); the
// second piece's bytes then move down to follow the first's. Neither piece
// ends between the halves of a surrogate pair, so each is whole.
template <int E>
uint8_t* EncodeHalves(CEncodeHelper& helper, const wchar_t* units, uint32_t count,
                      const SCodes& codes, uint8_t* o, uint32_t* taken) {
    uint32_t mid = count / 2;
    if (IsHigh(units[mid - 1]))
        mid--;
    uint32_t last = count;
    if (IsHigh(units[last - 1]))
        last--;
    uint8_t* second = o + mid * MostPerUnit<E>() + 2 * kSlack;
    uint8_t* secondEnd = second;
    uint32_t secondTaken = 0;
    uint32_t firstTaken = 0;
    {
        // The helper writes into the lent room: it must be done before any
        // way out of here.
        CEncodeHelper::SWaitGuard guard{helper};
        helper.Start([&] {
            secondEnd = EncodeRun<E>(units + mid, last - mid, codes, second, &secondTaken);
        });
        o = EncodeRun<E>(units, mid, codes, o, &firstTaken);
        helper.Wait();
    }
    // A piece that stopped short ends in a high surrogate that the boundary
    // did not move past: another high surrogate follows it, so it is alone.
    if (firstTaken != mid || secondTaken != last - mid)
        ThrowInvalid();
    const uint32_t size = static_cast<uint32_t>(secondEnd - second);
    std::memmove(o, second, size);
    *taken = last;
    return o + size;
}

} // namespace

uint32_t CTextFormatFilter::DefaultParallelMinimum() {
    // Each piece of a pair is worth the hand-over only when it takes a
    // while; one processor gains nothing from a second thread.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors > 1 ? 256 * 1024 : NeverParallel;
}

uint32_t CTextFormatFilter::parallelMinimum = CTextFormatFilter::DefaultParallelMinimum();

void CTextFormatFilter::SetParallelMinimum(uint32_t units) {
    parallelMinimum = units < 8 ? 8 : units > NeverParallel ? NeverParallel : units;
}

CTextFormatFilter::CTextFormatFilter(uint8_t encoding, uint8_t newline, bool finalNewline)
    : Encoding(encoding), Newline(newline), FinalNewline(finalNewline), NewlinePending(false),
      First(true), pendingHigh(0), own(nullptr), out(nullptr), capacity(0), used(0), sink(nullptr),
      lender(nullptr) {
    if (encoding < ceAnsi || encoding > ceUtf8)
        throw fw::Exception("CTextFormatFilter - Invalid character encoding");
    if (newline < nlUnix || newline > nlMac)
        throw fw::Exception("CTextFormatFilter - Invalid newline format");
}

CTextFormatFilter::~CTextFormatFilter() {
    delete[] own;
}

bool CTextFormatFilter::End(bool) {
    return false;
}

void CTextFormatFilter::InvalidCharacter() {
    ThrowInvalid();
}

void CTextFormatFilter::HandOn() {
    uint32_t n = used;
    used = 0;
    if (lender) {
        if (out) {
            out = nullptr;
            capacity = 0;
            lender->Produced(n);
        }
    } else if (n) {
        sink->WriteData(own, n);
    }
}

void CTextFormatFilter::MakeRoom(uint32_t minimum) {
    HandOn();
    if (lender) {
        out = lender->GetSpace(minimum, &capacity);
        return;
    }
    if (!own)
        own = new uint8_t[kOutSize];
    out = own;
    capacity = kOutSize;
}

void CTextFormatFilter::WriteChar(uint32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0x110000)
        InvalidCharacter();
    if (capacity - used < 4)
        MakeRoom(4);
    uint8_t* p = out + used;
    switch (Encoding) {
    case ceAnsi:
        *p++ = Cp1252::FromCodePoint(c);
        break;
    case ceUtf16LE:
    case ceUtf16BE: {
        uint16_t units[2];
        int n = 1;
        if (c < 0x10000) {
            units[0] = static_cast<uint16_t>(c);
        } else {
            units[0] = static_cast<uint16_t>(0xD800 | ((c - 0x10000) >> 10 & 0x3FF));
            units[1] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
            n = 2;
        }
        for (int i = 0; i < n; i++) {
            uint8_t lo = static_cast<uint8_t>(units[i]), hi = static_cast<uint8_t>(units[i] >> 8);
            *p++ = Encoding == ceUtf16LE ? lo : hi;
            *p++ = Encoding == ceUtf16LE ? hi : lo;
        }
        break;
    }
    default:
        if (c < 0x80) {
            *p++ = static_cast<uint8_t>(c);
        } else if (c < 0x800) {
            *p++ = static_cast<uint8_t>(0xC0 | (c >> 6 & 0x1F));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = static_cast<uint8_t>(0xE0 | (c >> 12 & 0x0F));
            *p++ = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<uint8_t>(0xF0 | (c >> 18 & 0x07));
            *p++ = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
            *p++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
        }
        break;
    }
    used = static_cast<uint32_t>(p - out);
}

void CTextFormatFilter::WriteNewline() {
    if (Newline != nlUnix)
        WriteChar(L'\r');
    if (Newline != nlMac)
        WriteChar(L'\n');
}

void CTextFormatFilter::Emit(uint32_t c) {
    if (NewlinePending) {
        WriteNewline();
        if (c != L'\n') {
            WriteChar(c);
            NewlinePending = false;
        }
    } else if (c != L'\n') {
        WriteChar(c);
    } else if (FinalNewline) {
        WriteNewline();
    } else {
        NewlinePending = true;
    }
}

// UTF-16 LE with LF newlines is the file form already: whole blocks go to the
// sink, checked for broken pairs on the way.
void CTextFormatFilter::ProcessFast(Flow::ISource* source) {
    const void* data;
    uint32_t bytes;
    while (!source->ReadData(&data, &bytes)) {
        const wchar_t* units = static_cast<const wchar_t*>(data);
        uint32_t n = bytes / 2;
        if (n == 0)
            continue;
        for (uint32_t i = 0; i < n; i++) {
            uint32_t u = units[i];
            if (pendingHigh) {
                if (!IsLow(u))
                    InvalidCharacter();
                pendingHigh = 0;
            } else if (IsHigh(u)) {
                pendingHigh = static_cast<wchar_t>(u);
            } else if (IsLow(u)) {
                InvalidCharacter();
            }
        }
        if (NewlinePending) {
            static const wchar_t lf = L'\n';
            sink->WriteData(&lf, 2);
            NewlinePending = false;
        }
        if (!FinalNewline && units[n - 1] == L'\n') {
            NewlinePending = true;
            n--;
        }
        if (n)
            sink->WriteData(units, n * 2);
    }
}

bool CTextFormatFilter::Process(Flow::ISource* source, Flow::ISink* sink) {
    this->sink = sink;
    lender = dynamic_cast<Flow::IBlockSink*>(sink);
    out = nullptr;
    capacity = 0;
    used = 0;
    if (First) {
        First = false;
        static const uint8_t marks[5][3] = {
            {0}, {0}, {0xFF, 0xFE}, {0xFE, 0xFF}, {0xEF, 0xBB, 0xBF}};
        static const uint32_t lengths[5] = {0, 0, 2, 2, 3};
        if (lengths[Encoding])
            sink->WriteData(marks[Encoding], lengths[Encoding]);
    }
    if (Encoding == ceUtf16LE && Newline == nlUnix) {
        ProcessFast(source);
        return false;
    }
    const void* data;
    uint32_t bytes;
    while (!source->ReadData(&data, &bytes)) {
        const wchar_t* units = static_cast<const wchar_t*>(data);
        uint32_t n = bytes / 2;
        switch (Encoding) {
        case ceAnsi:
            EncodeBlock<ceAnsi>(units, n);
            break;
        case ceUtf16LE:
            EncodeBlock<ceUtf16LE>(units, n);
            break;
        case ceUtf16BE:
            EncodeBlock<ceUtf16BE>(units, n);
            break;
        default:
            EncodeBlock<ceUtf8>(units, n);
            break;
        }
    }
    HandOn();
    return false;
}

void CTextFormatFilter::Unit(uint32_t u) {
    if (pendingHigh) {
        if (!IsLow(u))
            InvalidCharacter();
        u = 0x10000 + ((pendingHigh & 0x3FFu) << 10 | (u & 0x3FF));
        pendingHigh = 0;
    } else if (IsHigh(u)) {
        pendingHigh = static_cast<wchar_t>(u);
        return;
    }
    // A lone low surrogate fails in WriteChar.
    Emit(u);
}

CEncodeHelper& CTextFormatFilter::Helper() {
    if (!helper)
        helper.reset(new CEncodeHelper());
    return *helper;
}

template <int E> void CTextFormatFilter::EncodeBlock(const wchar_t* units, uint32_t n) {
    if (n == 0)
        return;
    // What a previous block left open goes first, the slow way. At most one
    // of the two is set: each comes from the last unit of a block.
    uint32_t i = 0;
    if (NewlinePending) {
        WriteNewline();
        NewlinePending = false;
    }
    if (pendingHigh)
        Unit(units[i++]);

    const SCodes codes = MakeCodes<E>(Newline);
    const uint32_t most = MostPerUnit<E>();
    const uint32_t minimum = parallelMinimum;
    // The block's last unit always goes the slow way: a final LF may have to
    // wait for more text, a high surrogate for its partner in the next block.
    const uint32_t bulkEnd = n - 1;
    // Locals, not members: the byte stores may alias anything, and the
    // compiler would reload every member after each of them.
    uint8_t* base = out;
    uint8_t* end = base + capacity;
    uint8_t* o = base + used;
    while (i < bulkEnd) {
        const uint32_t left = bulkEnd - i;
        // A long stretch goes in two pieces at once, when the room holds two
        // pieces worth a hand-over to the helper.
        const bool halves = left >= 2 * minimum;
        const uint32_t pairRoom = halves ? 2 * minimum * most + 3 * kSlack : 0;
        const uint32_t need = halves ? pairRoom : kSlack + 64 * most;
        if (static_cast<uint32_t>(end - o) < need) {
            used = static_cast<uint32_t>(o - base);
            MakeRoom(need);
            base = o = out;
            end = base + capacity;
        }
        const uint32_t bytes = static_cast<uint32_t>(end - o);
        uint32_t taken = 0;
        if (halves && bytes >= pairRoom) {
            uint32_t fit = (bytes - 3 * kSlack) / most;
            o = EncodeHalves<E>(Helper(), units + i, left < fit ? left : fit, codes, o, &taken);
            i += taken;
            continue;
        }
        const uint32_t fit = (bytes - kSlack) / most;
        const uint32_t count = left < fit ? left : fit;
        o = EncodeRun<E>(units + i, count, codes, o, &taken);
        i += taken;
        // A high surrogate just before the last unit: the slow way takes both.
        if (taken < count && i + 1 == bulkEnd)
            break;
    }
    used = static_cast<uint32_t>(o - base);
    for (; i < n; i++)
        Unit(units[i]);
}

void CTextFormatFilter::Finish() {
    if (pendingHigh)
        InvalidCharacter();
}
