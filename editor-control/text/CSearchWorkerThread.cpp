#include "editor-control/text/CSearchWorkerThread.h"

#include "editor-control/text/TextScan.h"
#include "framework/Exception.h"

#include <process.h>

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define INK_SEARCH_SSE2 1
#endif

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace Inkwell {

namespace {

// Positions scanned between two looks at the stop flag: small enough that a
// stopped worker ends within microseconds, large enough to cost nothing.
const int StopCheckInterval = 4096;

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

CSearchWorkerThread::CSearchWorkerThread(SNoThread, const wchar_t* text, int length, int start,
                                         int end, int cursorIndex, const wchar_t* pattern,
                                         int patternLength, bool caseSensitive,
                                         const CNoCaseFilter& filter)
    : window(nullptr), index(0), text(text), length(length), start(start), end(end),
      cursorIndex(cursorIndex), patternLength(patternLength),
      pattern(CopyUnits(pattern, patternLength, false)),
      lowerPattern(CopyUnits(pattern, patternLength, true)), caseSensitive(caseSensitive) {
    const unsigned char head = patternLength > 0 ? filter.ClassOf(lowerPattern[0]) : 0;
    for (int c = 0; c < 128; ++c) {
        const unsigned char cls = filter.ClassOf(static_cast<wchar_t>(c));
        skip[c] = head != 0 && cls != 0 && cls != head;
    }
}

CSearchWorkerThread::CSearchWorkerThread(HWND window, int index, const wchar_t* text, int length,
                                         int start, int end, int cursorIndex,
                                         const wchar_t* pattern, int patternLength,
                                         bool caseSensitive, const CNoCaseFilter& filter)
    : CSearchWorkerThread(SNoThread(), text, length, start, end, cursorIndex, pattern,
                          patternLength, caseSensitive, filter) {
    this->window = window;
    this->index = index;
    // Every field is set: only now may the thread start.
    uintptr_t handle =
        _beginthreadex(nullptr, 0, &CSearchWorkerThread::ThreadProc, this, 0, nullptr);
    if (handle == 0) {
        throw fw::Exception("CSearchWorkerThread::CSearchWorkerThread() - Failed to create thread");
    }
    thread = reinterpret_cast<HANDLE>(handle);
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

SSearchQuarter CSearchWorkerThread::GetQuarter() const {
    SSearchQuarter q;
    q.start = start;
    q.end = end;
    q.count = count;
    q.first = first;
    q.last = last;
    q.hasAfter = HasMatchAfter();
    q.matchAfter = GetMatchAfter();
    q.hasBefore = HasMatchBefore();
    q.matchBefore = GetMatchBefore();
    return q;
}

SSearchQuarter CSearchWorkerThread::ScanQuarter(const wchar_t* text, int length, int start, int end,
                                                int cursorIndex, const wchar_t* pattern,
                                                int patternLength, bool caseSensitive,
                                                const CNoCaseFilter& filter) {
    CSearchWorkerThread worker(SNoThread(), text, length, start, end, cursorIndex, pattern,
                               patternLength, caseSensitive, filter);
    worker.Run();
    return worker.GetQuarter();
}

unsigned __stdcall CSearchWorkerThread::ThreadProc(void* param) {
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
    if (patternLength <= 0 || text == nullptr) {
        complete = true;
        return;
    }
    // Positions p with p + patternLength <= length; 64-bit so that no bound wraps.
    long long limit = static_cast<long long>(length) - patternLength + 1;
    int to = static_cast<int>(std::min<long long>(end, limit));
    int p = start;
    while (p < to) {
        if (stop.load(std::memory_order_relaxed)) {
            return;
        }
        int blockEnd = static_cast<int>(
            std::min<long long>(to, static_cast<long long>(p) + StopCheckInterval));
        if (caseSensitive) {
            ScanCaseSensitive(p, blockEnd);
        } else {
            ScanNoCase(p, blockEnd);
        }
        p = blockEnd;
    }
    complete = true;
}

void CSearchWorkerThread::ScanCaseSensitive(int from, int to) {
    const wchar_t* t = text;
    int p = TextScan::HasSse2() ? ScanCaseSensitiveBlocks(from, to) : from;
    const wchar_t head = pattern[0];
    const wchar_t* rest = pattern.get() + 1;
    const size_t restBytes = static_cast<size_t>(patternLength - 1) * sizeof(wchar_t);
    for (; p < to; ++p) {
        if (t[p] != head) {
            continue;
        }
        if (std::memcmp(t + p + 1, rest, restBytes) == 0 && !SplitsPair(p)) {
            Record(p);
        }
    }
}

#ifdef INK_SEARCH_SSE2

// Thirty-two positions at a time. A block without the pattern's first unit
// (nearly all of them, unless that unit is common) costs four loads and
// compares and one test. Otherwise the candidates are the positions whose
// first two units are the pattern's (its first unit alone for a pattern of
// one), each checked as the plain loop checks it, in order. Returns the
// first position not scanned; the plain loop does the rest of the range.
// Every unit loaded lies in the text: a position p < to has its pattern's
// units there.
__attribute__((target("sse2"))) int CSearchWorkerThread::ScanCaseSensitiveBlocks(int from, int to) {
    const wchar_t* t = text;
    const __m128i head = _mm_set1_epi16(static_cast<short>(pattern[0]));
    const bool two = patternLength >= 2;
    const __m128i second = _mm_set1_epi16(static_cast<short>(two ? pattern[1] : 0));
    const wchar_t* rest = pattern.get() + 1;
    const size_t restBytes = static_cast<size_t>(patternLength - 1) * sizeof(wchar_t);
    int p = from;
    for (; to - p >= 32; p += 32) {
        const __m128i* q = reinterpret_cast<const __m128i*>(t + p);
        __m128i h0 = _mm_cmpeq_epi16(_mm_loadu_si128(q), head);
        __m128i h1 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 1), head);
        __m128i h2 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 2), head);
        __m128i h3 = _mm_cmpeq_epi16(_mm_loadu_si128(q + 3), head);
        __m128i any = _mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        if (two) {
            const __m128i* r = reinterpret_cast<const __m128i*>(t + p + 1);
            h0 = _mm_and_si128(h0, _mm_cmpeq_epi16(_mm_loadu_si128(r), second));
            h1 = _mm_and_si128(h1, _mm_cmpeq_epi16(_mm_loadu_si128(r + 1), second));
            h2 = _mm_and_si128(h2, _mm_cmpeq_epi16(_mm_loadu_si128(r + 2), second));
            h3 = _mm_and_si128(h3, _mm_cmpeq_epi16(_mm_loadu_si128(r + 3), second));
        }
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(h0, h1))) |
                         static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(h2, h3))) << 16;
        for (; found != 0; found &= found - 1) {
            const int c = p + __builtin_ctz(found);
            if (std::memcmp(t + c + 1, rest, restBytes) == 0 && !SplitsPair(c)) {
                Record(c);
            }
        }
    }
    return p;
}

#else

int CSearchWorkerThread::ScanCaseSensitiveBlocks(int from, int) {
    return from;
}

#endif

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
    if (count == 0) {
        first = p;
    }
    last = p;
    if (start <= cursorIndex && cursorIndex < end) {
        if (!hasAfter && p >= cursorIndex) {
            hasAfter = true;
            matchAfter = p;
        }
        if (p <= cursorIndex) {
            hasBefore = true;
            matchBefore = p;
        }
    }
    ++count;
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
