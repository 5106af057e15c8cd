#include "editor-control/text/CSearchWorkerThread.h"

#include "editor-control/text/TextScan.h"
#include "framework/Exception.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define INK_SEARCH_SSE2 1
#endif

#include <algorithm>
#include <cwctype>

namespace Inkwell {

namespace {

// Positions scanned between two looks at the stop flag: few enough that a
// stopped worker ends within a fraction of a millisecond, enough that the
// look costs nothing. The case-sensitive scan passes several gigabytes a
// second; the case-insensitive one asks the system at most positions.
const int StopCheckInterval = 65536;
const int NoCaseStopCheckInterval = 4096;

// How far ahead of the block-wise scan the text is asked for.
const int PrefetchBytes = 4096;

using TextScan::IsHigh;
using TextScan::IsLow;

std::unique_ptr<wchar_t[]> CopyUnits(const wchar_t* units, int length, bool lower) {
    std::unique_ptr<wchar_t[]> copy(new wchar_t[length > 0 ? length : 1]);
    for (int i = 0; i < length; ++i) {
        copy[i] = lower ? static_cast<wchar_t>(towlower(units[i])) : units[i];
    }
    return copy;
}

} // namespace

CSearchWorkerThread::CSearchWorkerThread(SNoThread, std::shared_ptr<CSearchParts> parts,
                                         const wchar_t* text, int length, int cursorIndex,
                                         const wchar_t* pattern, int patternLength,
                                         bool caseSensitive, const CNoCaseFilter& filter)
    : window(nullptr), index(0), parts(std::move(parts)), text(text), length(length),
      cursorIndex(cursorIndex), patternLength(patternLength),
      pattern(CopyUnits(pattern, patternLength, false)),
      lowerPattern(CopyUnits(pattern, patternLength, true)), caseSensitive(caseSensitive) {
    const unsigned char head = patternLength > 0 ? filter.ClassOf(lowerPattern[0]) : 0;
    for (int c = 0; c < 128; ++c) {
        const unsigned char cls = filter.ClassOf(static_cast<wchar_t>(c));
        skip[c] = head != 0 && cls != 0 && cls != head;
    }
}

CSearchWorkerThread::CSearchWorkerThread(HWND window, int index,
                                         std::shared_ptr<CSearchParts> parts, const wchar_t* text,
                                         int length, int cursorIndex, const wchar_t* pattern,
                                         int patternLength, bool caseSensitive,
                                         const CNoCaseFilter& filter)
    : CSearchWorkerThread(SNoThread(), std::move(parts), text, length, cursorIndex, pattern,
                          patternLength, caseSensitive, filter) {
    this->window = window;
    this->index = index;
    StartThread();
}

CSearchWorkerThread::CSearchWorkerThread(HWND window, int index, const wchar_t* text, int length,
                                         int start, int end, int cursorIndex,
                                         const wchar_t* pattern, int patternLength,
                                         bool caseSensitive, const CNoCaseFilter& filter)
    : CSearchWorkerThread(SNoThread(), std::make_shared<CSearchParts>(start, end, 1), text, length,
                          cursorIndex, pattern, patternLength, caseSensitive, filter) {
    this->window = window;
    this->index = index;
    StartThread();
}

void CSearchWorkerThread::StartThread() {
    // Every field is set: only now may the thread start. Its start routine
    // is this library's own, which tells the plug-in fault guard that the
    // thread is the program's (a thread started through the C runtime
    // would start in the runtime).
    thread = CreateThread(nullptr, 0, &CSearchWorkerThread::ThreadProc, this, 0, nullptr);
    if (thread == nullptr) {
        throw fw::Exception("CSearchWorkerThread::CSearchWorkerThread() - Failed to create thread");
    }
}

CSearchWorkerThread::~CSearchWorkerThread() {
    Stop();
    Join();
    if (thread != nullptr) {
        CloseHandle(thread);
    }
}

void CSearchWorkerThread::Join() {
    if (thread != nullptr) {
        WaitForSingleObject(thread, INFINITE);
    }
}

bool CSearchWorkerThread::HasEnded() const {
    return thread == nullptr || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

SSearchPart CSearchWorkerThread::ScanRange(const wchar_t* text, int length, int start, int end,
                                           int cursorIndex, const wchar_t* pattern,
                                           int patternLength, bool caseSensitive,
                                           const CNoCaseFilter& filter) {
    std::shared_ptr<CSearchParts> parts = std::make_shared<CSearchParts>(start, end, 1);
    CSearchWorkerThread worker(SNoThread(), parts, text, length, cursorIndex, pattern,
                               patternLength, caseSensitive, filter);
    worker.Run();
    return (*parts)[0];
}

DWORD WINAPI CSearchWorkerThread::ThreadProc(void* param) {
    CSearchWorkerThread* worker = static_cast<CSearchWorkerThread*>(param);
    try {
        worker->Run();
    } catch (...) {
        // A failed scan reports what it found so far and is not complete.
    }
    worker->Post();
    return 0;
}

void CSearchWorkerThread::Run() {
    for (int k; (k = parts->Take()) >= 0;) {
        SSearchPart& part = (*parts)[k];
        found = SSearchPart();
        found.start = part.start;
        found.end = part.end;
        if (!ScanPart(part.start, part.end)) {
            return;
        }
        // A part wholly after the cursor has its first match after it, one
        // wholly before it its last match before it.
        if (!found.hasAfter && found.start > cursorIndex) {
            found.hasAfter = true;
            found.matchAfter = found.first;
        }
        if (!found.hasBefore && found.end <= cursorIndex) {
            found.hasBefore = true;
            found.matchBefore = found.last;
        }
        part = found;
        total += found.count;
    }
    complete = true;
}

bool CSearchWorkerThread::ScanPart(int from, int end) {
    if (patternLength <= 0 || text == nullptr) {
        return true;
    }
    // Positions p with p + patternLength <= length; 64-bit so that no bound wraps.
    long long limit = static_cast<long long>(length) - patternLength + 1;
    int to = static_cast<int>(std::min<long long>(end, limit));
    const int interval = caseSensitive ? StopCheckInterval : NoCaseStopCheckInterval;
    int p = from;
    while (p < to) {
        if (stop.load(std::memory_order_relaxed)) {
            return false;
        }
        int blockEnd =
            static_cast<int>(std::min<long long>(to, static_cast<long long>(p) + interval));
        if (caseSensitive) {
            ScanCaseSensitive(p, blockEnd);
        } else {
            ScanNoCase(p, blockEnd);
        }
        p = blockEnd;
    }
    return true;
}

// The middle units of a candidate, compared in place, then the pair rule.
inline void CSearchWorkerThread::CheckCandidate(int c) {
    const wchar_t* t = text + c;
    const wchar_t* pat = pattern.get();
    for (int i = 1; i < patternLength - 1; ++i) {
        if (t[i] != pat[i]) {
            return;
        }
    }
    if (!SplitsPair(c)) {
        Record(c);
    }
}

#ifdef INK_SEARCH_SSE2

// Thirty-two positions at a time: the units at each position and those
// patternLength - 1 further on are compared with the pattern's first and
// last units (kTail false: a pattern of one unit, its unit alone), then one
// test for the whole block. Nearly every block has no candidate, even where
// the first unit is common; the extra loads hit the cache lines just read,
// and a single branch per block stays predictable where a test of the first
// unit alone would not. Candidates are checked in order. Returns the first position not
// scanned; the plain loop does the rest of the range. Every unit loaded lies
// in the text: a position p < to has all its pattern's units there.
template <bool kTail>
__attribute__((target("sse2"))) int CSearchWorkerThread::ScanCaseSensitiveBlocks(int from, int to) {
    const wchar_t* t = text;
    const __m128i head = _mm_set1_epi16(static_cast<short>(pattern[0]));
    const __m128i tail = _mm_set1_epi16(static_cast<short>(pattern[patternLength - 1]));
    const int tailOffset = patternLength - 1;
    int p = from;
    for (; to - p >= 32; p += 32) {
        // The text streams from memory: asking for it well ahead keeps more
        // of it on the way than the processor's own prefetching does (one
        // thread scans about half again as fast with it). A prefetch never
        // faults, so it may point past the text.
        _mm_prefetch(reinterpret_cast<const char*>(t + p) + PrefetchBytes, _MM_HINT_T0);
        const __m128i* q = reinterpret_cast<const __m128i*>(t + p);
        __m128i h0 = _mm_cmpeq_epi16(_mm_loadu_si128(q), head);
        __m128i h1 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 1), head);
        __m128i h2 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 2), head);
        __m128i h3 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 3), head);
        if (kTail) {
            const __m128i* r = reinterpret_cast<const __m128i*>(t + p + tailOffset);
            h0 = _mm_and_si128(h0, _mm_cmpeq_epi16(_mm_loadu_si128(r), tail));
            h1 = _mm_and_si128(h1, _mm_cmpeq_epi16(_mm_loadu_si128(r + 1), tail));
            h2 = _mm_and_si128(h2, _mm_cmpeq_epi16(_mm_loadu_si128(r + 2), tail));
            h3 = _mm_and_si128(h3, _mm_cmpeq_epi16(_mm_loadu_si128(r + 3), tail));
        }
        const __m128i any = _mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(h0, h1))) |
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(h2, h3))) << 16;
        for (; found != 0; found &= found - 1) {
            CheckCandidate(p + __builtin_ctz(found));
        }
    }
    return p;
}

#endif

// Candidates are the positions whose first and last units are the
// pattern's; only they have their middle compared. Two units far apart rule
// out far more positions than the first unit alone: in ordinary text a
// common first unit ("e", a space) is seldom followed by the pattern's last
// unit at the right distance.
void CSearchWorkerThread::ScanCaseSensitive(int from, int to) {
    int p = from;
#ifdef INK_SEARCH_SSE2
    if (TextScan::HasSse2()) {
        p = patternLength == 1 ? ScanCaseSensitiveBlocks<false>(from, to)
                               : ScanCaseSensitiveBlocks<true>(from, to);
    }
#endif
    const wchar_t* t = text;
    const wchar_t head = pattern[0];
    const int tailOffset = patternLength - 1;
    const wchar_t tail = pattern[tailOffset];
    for (; p < to; ++p) {
        if (t[p] == head && t[p + tailOffset] == tail) {
            CheckCandidate(p);
        }
    }
}

void CSearchWorkerThread::ScanNoCase(int from, int to) {
    const wchar_t* lower = lowerPattern.get();
    const wchar_t* t = text;
    for (int p = from; p < to; ++p) {
        if (t[p] < 128 && skip[t[p]]) {
            continue;
        }
        // A failed comparison counts as no match here.
        if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, lower, patternLength, text + p,
                           patternLength) == CSTR_EQUAL &&
            !SplitsPair(p)) {
            Record(p);
        }
    }
}

// A match never starts or ends inside a surrogate pair: that would mark half
// a character.
bool CSearchWorkerThread::SplitsPair(int p) const {
    if (p > 0 && IsLow(text[p]) && IsHigh(text[p - 1])) {
        return true;
    }
    int e = p + patternLength;
    return e < length && IsLow(text[e]) && IsHigh(text[e - 1]);
}

void CSearchWorkerThread::Record(int p) {
    if (found.count == 0) {
        found.first = p;
    }
    found.last = p;
    if (found.start <= cursorIndex && cursorIndex < found.end) {
        if (!found.hasAfter && p >= cursorIndex) {
            found.hasAfter = true;
            found.matchAfter = p;
        }
        if (p <= cursorIndex) {
            found.hasBefore = true;
            found.matchBefore = p;
        }
    }
    ++found.count;
}

namespace {
std::atomic<CSearchWorkerThread::PostFunction> postFunction{&PostMessageW};
}

void CSearchWorkerThread::SetPostForTesting(PostFunction post) {
    postFunction.store(post ? post : &PostMessageW);
}

void CSearchWorkerThread::Post() {
    done.store(true, std::memory_order_release);
    if (window == nullptr) {
        return;
    }
    // A full queue refuses the message for a while: a dropped report would
    // leave the search running for ever. A window that is gone refuses it
    // for good, and a stopped worker's owner joins it without a report.
    for (;;) {
        if (postFunction.load()(window, WM_USER, reinterpret_cast<WPARAM>(this), 0)) {
            return;
        }
        if (!IsWindow(window) || stop.load(std::memory_order_relaxed)) {
            return;
        }
        Sleep(10);
    }
}

} // namespace Inkwell
