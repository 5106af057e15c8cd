// One search worker: scans one quarter of the text on a thread of its own and
// posts WM_USER (wParam = the worker) to the control's window when it ends.
//
// Threads and ownership. The user-interface thread creates the worker, which
// is complete (pattern copies, bounds, results cleared) before its thread
// starts. While the thread runs it reads the text, its pattern copies and
// writes only its own result fields; the user-interface thread only sets the
// atomic stop flag. The thread procedure catches everything, marks the worker
// done and always posts: a full queue refuses the report only for a while,
// so the post is retried until it goes, the window is gone, or the worker is
// stopped (its owner then joins it and wants no report). The owner reads the results only after
// Join(), and the destructor joins the thread before anything is freed, so a worker object never
// goes away under its running thread.
#pragma once

#include "base/WinApi.h"
#include "editor-control/text/CNoCaseFilter.h"
#include "editor-control/text/SearchQuarter.h"

#include <atomic>
#include <memory>

namespace Inkwell {

class CSearchWorkerThread {
public:
    // Scans the positions p with start <= p < end and p + patternLength <=
    // length of `text` (all in units). A case-insensitive scan skips the
    // positions that `filter` rules out. Throws the framework's exception
    // when the thread cannot be created.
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
    int GetCount() const { return count; }
    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    bool HasMatchAfter() const { return start > cursorIndex || hasAfter; }
    int GetMatchAfter() const { return hasAfter ? matchAfter : first; }
    bool HasMatchBefore() const { return end <= cursorIndex || hasBefore; }
    int GetMatchBefore() const { return hasBefore ? matchBefore : last; }
    // The scan ran to its end (not stopped, no failure).
    bool IsComplete() const { return complete; }

    // The results as one quarter record (call after Join).
    SSearchQuarter GetQuarter() const;

    // The call that posts the report: PostMessageW, or a stand-in of a test
    // that makes the queue refuse (null restores PostMessageW). Set it while
    // no worker runs.
    using PostFunction = BOOL(WINAPI*)(HWND window, UINT message, WPARAM w, LPARAM l);
    static void SetPostForTesting(PostFunction post);

    // Runs the scan on the calling thread, without posting (the benchmark's
    // one-thread baseline). Not for a worker whose thread was started.
    static SSearchQuarter ScanQuarter(const wchar_t* text, int length, int start, int end,
                                      int cursorIndex, const wchar_t* pattern, int patternLength,
                                      bool caseSensitive,
                                      const CNoCaseFilter& filter = CNoCaseFilter());

private:
    struct SNoThread {};
    CSearchWorkerThread(SNoThread, const wchar_t* text, int length, int start, int end,
                        int cursorIndex, const wchar_t* pattern, int patternLength,
                        bool caseSensitive, const CNoCaseFilter& filter);

    static unsigned __stdcall ThreadProc(void* param);
    void Run();
    void ScanCaseSensitive(int from, int to);
    // The block-wise part of ScanCaseSensitive; returns where it stopped.
    int ScanCaseSensitiveBlocks(int from, int to);
    void ScanNoCase(int from, int to);
    void Record(int p);
    bool SplitsPair(int p) const;
    void Post();

    HWND window;
    int index;
    HANDLE thread = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    const wchar_t* text;
    int length;
    int start;
    int end;
    int cursorIndex;
    int patternLength;
    std::unique_ptr<wchar_t[]> pattern;
    std::unique_ptr<wchar_t[]> lowerPattern;
    bool caseSensitive;
    // Units that cannot start a case-insensitive match (filter classes
    // different from the pattern's first unit).
    bool skip[128];
    bool complete = false;
    int count = 0;
    int first = 0;
    int last = 0;
    bool hasAfter = false;
    int matchAfter = 0;
    bool hasBefore = false;
    int matchBefore = 0;
};

} // namespace Inkwell
