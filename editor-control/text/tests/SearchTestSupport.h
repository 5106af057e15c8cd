// Test support for the search: a site over a plain buffer (standing in for
// the control and its editor) and a message-only window that hands the
// workers' reports to the search, as the control's window procedure does.
#pragma once

#include "base/WinApi.h"
#include "editor-control/text/ISearchSite.h"

#include <functional>
#include <string>
#include <vector>

namespace Inkwell {
class CTextSearch;
}

namespace SearchTest {

// The text lives in pages of its own, so that a test can release them and a
// worker that still read them would fault at once.
class CFakeSearchSite : public Inkwell::ISearchSite {
public:
    explicit CFakeSearchSite(const std::wstring& text = std::wstring());
    ~CFakeSearchSite();

    // Replaces the text: the old pages are released. The caller runs the
    // search's fence first, as the text buffer does.
    void SetText(const std::wstring& text);
    void ReleaseText();
    const std::wstring& Text() const { return copy; }

    const wchar_t* GetSearchText(int& units) override;
    int IndexFromUnit(int unit) override;
    int UnitFromIndex(int index) override;
    void SetSearchMatch(int index, int length) override;
    void ClearSearchMatch() override;
    void DetachSearch() override { ++detachCalls; }

    int textRequests = 0;
    int markCalls = 0;
    int clearCalls = 0;
    int detachCalls = 0;
    int markIndex = -1;
    int markLength = -1;

private:
    std::wstring copy;
    wchar_t* pages = nullptr;
    int units = 0;
};

// A message-only window on the test thread; WM_USER goes to the search given.
class CSearchPump {
public:
    CSearchPump();
    ~CSearchPump();

    HWND Window() const { return window; }
    void SetSearch(Inkwell::CTextSearch* s) { search = s; }
    // Dispatches messages until `done` holds or `timeoutMs` passes.
    bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);
    // Dispatches whatever is queued now and anything arriving within `ms`.
    void PumpFor(DWORD ms);

    int reports = 0;    // WM_USER messages received
    int exceptions = 0; // OnWorkerDone calls that threw

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND window = nullptr;
    Inkwell::CTextSearch* search = nullptr;
};

// Pumps until the search has finished and every worker object is gone.
bool WaitForSearch(CSearchPump& pump, Inkwell::CTextSearch& search, DWORD timeoutMs = 20000);

// Every unit offset where `pattern` matches `text`, as the search defines a
// match: the units equal (or CompareStringW says equal, ignoring case) and
// neither end splits a surrogate pair.
std::vector<int> BruteForceMatches(const std::wstring& text, const std::wstring& pattern,
                                   bool caseSensitive);

// The match the search should choose: the first at or after `cursorUnit`
// (else the first), or backwards the last at or before it (else the last).
// -1 when there is none.
int ExpectedChoice(const std::vector<int>& matches, int cursorUnit, bool backwards);

} // namespace SearchTest
