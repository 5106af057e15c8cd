#include "editor-control/text/CSearchWorkerThread.h"

#include "framework/Exception.h"

#include <process.h>

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace Inkwell {

namespace {

// Positions scanned between two looks at the stop flag: small enough that a
// stopped worker ends within microseconds, large enough to cost nothing.
const int StopCheckInterval = 4096;

bool IsHigh(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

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
    const wchar_t head = pattern[0];
    const wchar_t* rest = pattern.get() + 1;
    const size_t restBytes = static_cast<size_t>(patternLength - 1) * sizeof(wchar_t);
    const wchar_t* t = text;
    for (int p = from; p < to; ++p) {
        if (t[p] != head) {
            continue;
        }
        if (std::memcmp(t + p + 1, rest, restBytes) == 0 && !SplitsPair(p)) {
            Record(p);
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

void CSearchWorkerThread::Post() {
    done.store(true, std::memory_order_release);
    if (window == nullptr) {
        return;
    }
    // A full queue refuses the message for a while; a window that is gone
    // refuses it for good, and then nobody waits for the report.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (PostMessageW(window, WM_USER, reinterpret_cast<WPARAM>(this), 0)) {
            return;
        }
        if (!IsWindow(window)) {
            return;
        }
        Sleep(10);
    }
}

} // namespace Inkwell
