// One search worker: on a thread of its own, takes parts of the text from
// the search's shared CSearchParts and scans them until none is left, then
// posts WM_USER (wParam = the worker) to the control's window.
//
// Threads and ownership. The user-interface thread creates the worker, which
// is complete (pattern copies, the shared parts, results cleared) before its
// thread starts. While the thread runs it reads the text and its pattern
// copies, and writes its own fields and the records of the parts it took;
// the user-interface thread only sets the atomic stop flag. The thread
// procedure catches everything, marks the worker done and always posts: a
// full queue refuses the report only for a while, so the post is retried
// until it goes, the window is gone, or the worker is stopped (its owner
// then joins it and wants no report). The owner reads the results only after
// Join(), and the destructor joins the thread before anything is freed, so a
// worker object never goes away under its running thread. Each worker holds
// the parts it shares, so they outlive every worker of a stopped search.
#pragma once

#include "base/WinApi.h"
#include "editor-control/text/CNoCaseFilter.h"
#include "editor-control/text/CSearchParts.h"
#include "editor-control/text/SearchPart.h"

#include <atomic>
#include <memory>

namespace Inkwell {

// Aligned to a cache line: the four workers write their results while they
// scan, and no two of them (nor anything else) share a line.
class alignas(64) CSearchWorkerThread {
public:
    // Scans the parts it takes from `parts`: the positions p of each with
    // p + patternLength <= length of `text` (all in units). A
    // case-insensitive scan skips the positions that `filter` rules out.
    // Throws the framework's exception when the thread cannot be created.
    CSearchWorkerThread(HWND window, int index, std::shared_ptr<CSearchParts> parts,
                        const wchar_t* text, int length, int cursorIndex, const wchar_t* pattern,
                        int patternLength, bool caseSensitive,
                        const CNoCaseFilter& filter = CNoCaseFilter());
    // The same over the one range [start, end), shared with nobody.
    CSearchWorkerThread(HWND window, int index, const wchar_t* text, int length, int start, int end,
                        int cursorIndex, const wchar_t* pattern, int patternLength,
                        bool caseSensitive, const CNoCaseFilter& filter = CNoCaseFilter());
    ~CSearchWorkerThread();

    CSearchWorkerThread(const CSearchWorkerThread&) = delete;
    CSearchWorkerThread& operator=(const CSearchWorkerThread&) = delete;

    // Asks the thread to end at its next position check; does not wait.
    void Stop() { stop.store(true, std::memory_order_relaxed); }
    // The thread has finished scanning and posts (or has posted) its message.
    bool IsDone() const { return done.load(std::memory_order_acquire); }
    // Waits until the thread has ended. Safe to call more than once.
    void Join();
    // The thread has ended (or never ran).
    bool HasEnded() const;

    int GetIndex() const { return index; }
    // Matches in the parts this worker scanned (call after Join).
    int GetCount() const { return total; }
    // Every part it took was scanned to its end (not stopped, no failure).
    bool IsComplete() const { return complete; }

    // The call that posts the report: PostMessageW, or a stand-in of a test
    // that makes the queue refuse (null restores PostMessageW). Set it while
    // no worker runs.
    using PostFunction = BOOL(WINAPI*)(HWND window, UINT message, WPARAM w, LPARAM l);
    static void SetPostForTesting(PostFunction post);

    // Scans [start, end) on the calling thread, without posting (the
    // benchmark's one-thread baseline and the tests' plain scan).
    static SSearchPart ScanRange(const wchar_t* text, int length, int start, int end,
                                 int cursorIndex, const wchar_t* pattern, int patternLength,
                                 bool caseSensitive, const CNoCaseFilter& filter = CNoCaseFilter());

private:
    struct SNoThread {};
    CSearchWorkerThread(SNoThread, std::shared_ptr<CSearchParts> parts, const wchar_t* text,
                        int length, int cursorIndex, const wchar_t* pattern, int patternLength,
                        bool caseSensitive, const CNoCaseFilter& filter);
    void StartThread();

    static DWORD WINAPI ThreadProc(void* param);
    void Run();
    // Scans one part into `found`; false when stopped on the way.
    bool ScanPart(int from, int to);
    void ScanCaseSensitive(int from, int to);
    // The block-wise part of ScanCaseSensitive (SSE2); returns where it
    // stopped. kTail: the pattern's last unit is compared too.
    template <bool kTail> int ScanCaseSensitiveBlocks(int from, int to);
    void CheckCandidate(int c);
    void ScanNoCase(int from, int to);
    void Record(int p);
    bool SplitsPair(int p) const;
    void Post();

    HWND window;
    int index;
    HANDLE thread = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::shared_ptr<CSearchParts> parts;
    const wchar_t* text;
    int length;
    int cursorIndex;
    int patternLength;
    std::unique_ptr<wchar_t[]> pattern;
    std::unique_ptr<wchar_t[]> lowerPattern;
    bool caseSensitive;
    // Units that cannot start a case-insensitive match (filter classes
    // different from the pattern's first unit).
    bool skip[128];
    bool complete = false;
    int total = 0;
    // The part being scanned; copied to its shared record when done.
    SSearchPart found;
};

} // namespace Inkwell
