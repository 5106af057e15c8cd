/*
 * Test doubles and reference answers for the search. CFakeSearchSite hands out its text from pages
 * of its own that ReleaseText frees, keeps a copy for index conversions, and counts the site
 * calls. CSearchPump owns a message-only window. Its WM_USER handler passes the worker pointer in
 * wParam to the attached search's OnWorkerDone, and PumpUntil dispatches messages until a
 * condition holds or time runs out. BruteForceMatches and ExpectedChoice compute what the search
 * should find and choose, as an independent check.
 */
#include "editor-control/text/tests/SearchTestSupport.h"

#include "editor-control/text/CSearchWorkerThread.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/SearchIndex.h"

#include <cwctype>
#include <stdexcept>

namespace SearchTest {

CFakeSearchSite::CFakeSearchSite(const std::wstring& text) {
    SetText(text);
}

CFakeSearchSite::~CFakeSearchSite() {
    ReleaseText();
}

void CFakeSearchSite::ReleaseText() {
    // A second call finds pages null and only resets units.
    if (pages != nullptr) {
        VirtualFree(pages, 0, MEM_RELEASE);
        pages = nullptr;
    }
    units = 0;
}

void CFakeSearchSite::SetText(const std::wstring& text) {
    ReleaseText();
    // The conversions read this copy, not the pages.
    copy = text;
    units = static_cast<int>(text.size());
    // One extra unit holds the terminating zero written below, so empty text still gets a one-unit
    // buffer.
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    pages = static_cast<wchar_t*>(
        VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (pages == nullptr) {
        throw std::runtime_error("VirtualAlloc failed");
    }
    if (!text.empty()) {
        memcpy(pages, text.data(), text.size() * sizeof(wchar_t));
    }
    pages[units] = 0;
}

const wchar_t* CFakeSearchSite::GetSearchText(int& size) {
    ++textRequests;
    size = units;
    // Workers are given the pages themselves, so a read after ReleaseText touches freed memory.
    return pages;
}

int CFakeSearchSite::IndexFromUnit(int unit) {
    return Inkwell::SearchIndexFromUnit(copy.data(), units, unit);
}

int CFakeSearchSite::UnitFromIndex(int index) {
    return Inkwell::SearchUnitFromIndex(copy.data(), units, index);
}

void CFakeSearchSite::SetSearchMatch(int index, int length) {
    ++markCalls;
    markIndex = index;
    markLength = length;
}

void CFakeSearchSite::ClearSearchMatch() {
    ++clearCalls;
    markIndex = -1;
    markLength = -1;
}

namespace {
const wchar_t PumpClassName[] = L"InkwellSearchTestPump";
}

CSearchPump::CSearchPump() {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &CSearchPump::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = PumpClassName;
    RegisterClassExW(&wc); // a second registration fails harmlessly
    window = CreateWindowExW(0, PumpClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        throw std::runtime_error("CreateWindowExW failed");
    }
    // The static window procedure recovers the pump from this slot. The destructor clears it
    // before DestroyWindow, so messages handled after that are ignored.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CSearchPump::~CSearchPump() {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
}

LRESULT CALLBACK CSearchPump::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
        CSearchPump* pump = reinterpret_cast<CSearchPump*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (pump != nullptr) {
            // Reports are counted even with no search attached, so reports dropped after a search
            // is detached still show in the count.
            ++pump->reports;
            if (pump->search != nullptr) {
                try {
                    pump->search->OnWorkerDone(
                        reinterpret_cast<Inkwell::CSearchWorkerThread*>(wParam));
                } catch (...) {
                    // Exceptions are caught here and counted, so none escapes the window
                    // procedure.
                    ++pump->exceptions;
                }
            }
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

bool CSearchPump::PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD begin = GetTickCount();
    for (;;) {
        MSG msg;
        // All queued messages are handled before done() is checked, so a report that ends the
        // search counts in this pass.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
        if (done()) {
            return true;
        }
        // Unsigned subtraction keeps the elapsed time right across a tick-count wrap. The wait
        // below lasts at most 5 ms and returns early when input arrives.
        if (GetTickCount() - begin > timeoutMs) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void CSearchPump::PumpFor(DWORD ms) {
    // The condition is never true, so this always pumps for the full time.
    PumpUntil([] { return false; }, ms);
}

bool WaitForSearch(CSearchPump& pump, Inkwell::CTextSearch& search, DWORD timeoutMs) {
    // Running alone is not enough: workers of stopped scans are reclaimed only when their reports
    // arrive.
    return pump.PumpUntil([&] { return !search.IsRunning() && search.GetLiveWorkerCount() == 0; },
                          timeoutMs);
}

namespace {
bool IsHigh(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
} // namespace

std::vector<int> BruteForceMatches(const std::wstring& text, const std::wstring& pattern,
                                   bool caseSensitive) {
    std::vector<int> matches;
    const int n = static_cast<int>(text.size());
    const int m = static_cast<int>(pattern.size());
    // An empty pattern matches nowhere.
    if (m == 0) {
        return matches;
    }
    std::wstring lower = pattern;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    for (int p = 0; p + m <= n; ++p) {
        bool equal;
        if (caseSensitive) {
            equal = text.compare(p, m, pattern) == 0;
        } else {
            // Both sides span m units, so a match always has the pattern's length in units.
            equal = CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, lower.data(), m,
                                   text.data() + p, m) == CSTR_EQUAL;
        }
        if (!equal) {
            continue;
        }
        // Skips a match that starts on the low half of a pair, for example pattern DE00 at unit 1
        // of D83D DE00.
        if (p > 0 && IsLow(text[p]) && IsHigh(text[p - 1])) {
            continue;
        }
        // Skips a match that ends between the two halves of a pair.
        if (p + m < n && IsLow(text[p + m]) && IsHigh(text[p + m - 1])) {
            continue;
        }
        matches.push_back(p);
    }
    return matches;
}

// Expects matches in ascending order, as BruteForceMatches gives them. Forward search takes the
// first match at or after the cursor and wraps to the first match. Backward search takes the last
// match at or before the cursor and wraps to the last match. With matches {2, 8} and the cursor at
// 5, forward gives 8 and backward gives 2. With the cursor at 9, forward wraps to 2.
int ExpectedChoice(const std::vector<int>& matches, int cursorUnit, bool backwards) {
    if (matches.empty()) {
        return -1;
    }
    if (!backwards) {
        for (int m : matches) {
            if (m >= cursorUnit) {
                return m;
            }
        }
        return matches.front();
    }
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
        if (*it <= cursorUnit) {
            return *it;
        }
    }
    return matches.back();
}

} // namespace SearchTest
