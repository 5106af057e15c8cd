// The search of the editor control: finds every occurrence of the search
// string with four worker threads, which share the parts of the text between
// them (CSearchParts), and marks the one after (or before) the cursor once
// all four have reported.
//
// Threads. Everything here runs on the user-interface thread; only the
// workers (CSearchWorkerThread) run elsewhere, reading the text without a
// lock. A worker reports by posting WM_USER (wParam = the worker) to the
// control's window, whose procedure calls OnWorkerDone. A new pattern, a case
// change or the end of the search only stops the running workers; their
// objects stay in liveWorkers until their message arrives (or the search is
// destroyed) and their reports are then dropped.
//
// The fence. The workers read the text in place, so it must not change, move
// or be freed while any of them runs. StopAndJoinWorkers stops and waits for
// every live worker; the text buffer calls it (through the site) before it
// changes its stored text, and the controller calls it before it replaces or
// deletes the text. A running search interrupted that way finishes without a
// result (the match count keeps its previous value); the next start takes the
// text afresh.
//
// Indexes. Callers give and get text indexes in characters; the workers work
// in units. The cursor index is converted when workers start, and the chosen
// match's start and end are converted back.
#pragma once

#include "base/TString.h"
#include "base/TFastArray.h"
#include "base/WinApi.h"
#include "editor-control/text/CNoCaseFilter.h"
#include "editor-control/text/ISearchSite.h"

#include <memory>

namespace Inkwell {

class IInkEdit;
class CSearchWorkerThread;
class CSearchParts;
class CInkEditSearchSite;

class CTextSearch {
public:
    CTextSearch();
    virtual ~CTextSearch();

    CTextSearch(const CTextSearch&) = delete;
    CTextSearch& operator=(const CTextSearch&) = delete;

    // The controller and the window that receives the workers' reports.
    void Initialise(IInkEdit* control, HWND window);
    // The same with any site (tests, or a host other than the controller).
    // The site is borrowed.
    void Initialise(ISearchSite* site, HWND window);

    void SearchStart(int cursorIndex, bool backwards);
    void LastSearch(int cursorIndex, bool backwards);
    void SearchFinish();
    void FindNext();
    void FindPrev();
    void SetString(tlib::TString s);
    tlib::TString GetString() const;
    bool GetCaseSensitive() const;
    void SetCaseSensitive(bool caseSensitive);
    void StartSearch();
    void StopSearch();
    void OnWorkerDone(CSearchWorkerThread* worker);
    void DeleteWorker(CSearchWorkerThread* worker);

    // The fence: stops every live worker and waits until each thread has
    // ended. The objects stay until their messages arrive.
    void StopAndJoinWorkers();

    bool IsStarted() const { return started; }
    bool IsRunning() const { return running; }
    // -1 from SearchStart/LastSearch until a search finishes, then the number
    // of matches of the last finished search.
    int GetMatchCount() const { return matchCount; }
    // The match chosen by the last finished search (text indexes).
    bool IsFound() const { return found; }
    int GetMatch() const { return match; }
    int GetMatchEnd() const { return matchEnd; }
    bool IsBackwards() const { return backwards; }
    // Worker objects not yet deleted (current and stopped ones).
    int GetLiveWorkerCount() const { return liveWorkers._GetCount(); }
    // Every live worker's thread has ended.
    bool AllWorkersEnded() const;

protected:
    // Creates and starts one of the four workers over the current parts (a
    // seam for tests that make a start fail).
    virtual CSearchWorkerThread* NewWorker(int index);

private:
    // Throws unless a search is started; method names the caller.
    void RequireStarted(const char* method) const;
    // Starts a search from cursor in the given direction, with no match yet;
    // method names the caller in the error when one is already started.
    void Begin(const char* method, int cursor, bool searchBackwards);
    // The search after (or before) the match just shown.
    void FindFromMatch(bool back);
    int CurrentSlot(CSearchWorkerThread* worker) const;
    void ClearCurrentWorkers();
    void FinishRunning();

    std::unique_ptr<CInkEditSearchSite> ownedSite; // when initialised with the controller
    ISearchSite* site = nullptr;
    HWND window = nullptr;
    bool started = false;
    const wchar_t* text = nullptr;
    int length = 0;      // units
    int cursorIndex = 0; // characters
    int cursorUnit = 0;
    tlib::TString pattern;
    int caseSensitive = 0;
    bool backwards = false;
    bool found = false;
    bool hasMatch = false; // a match was chosen since SearchStart/LastSearch
    int match = 0;         // characters
    int matchEnd = 0;      // characters
    int matchCount = -1;
    bool running = false;
    CSearchWorkerThread* workers[4] = {nullptr, nullptr, nullptr, nullptr};
    std::shared_ptr<CSearchParts> parts; // those of the running search
    int workersLeft = 0;
    tlib::TFastArray<CSearchWorkerThread*> liveWorkers;
    // The case-insensitive filter and the locale it was taken for.
    CNoCaseFilter noCaseFilter;
    LCID noCaseLocale = 0;
};

} // namespace Inkwell
