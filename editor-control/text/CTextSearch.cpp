#include "editor-control/text/CTextSearch.h"

#include "editor-control/text/CInkEditSearchSite.h"
#include "editor-control/text/CSearchWorkerThread.h"
#include "framework/Exception.h"

#include <string>

namespace Inkwell {

CTextSearch::CTextSearch() {}

CTextSearch::~CTextSearch() {
    if (running) {
        StopSearch();
    }
    for (int i = 0; i < liveWorkers._GetCount(); ++i) {
        liveWorkers[i]->Stop();
    }
    // Each destructor waits for its thread: nothing reads the text afterwards.
    for (int i = 0; i < liveWorkers._GetCount(); ++i) {
        delete liveWorkers[i];
    }
    liveWorkers.Clear();
    if (site != nullptr) {
        site->DetachSearch();
    }
}

void CTextSearch::Initialise(IInkEdit* control, HWND searchWindow) {
    if (site != nullptr) {
        site->DetachSearch();
    }
    ownedSite.reset(new CInkEditSearchSite(control, this));
    site = ownedSite.get();
    window = searchWindow;
}

void CTextSearch::Initialise(ISearchSite* searchSite, HWND searchWindow) {
    if (site != nullptr) {
        site->DetachSearch();
    }
    ownedSite.reset();
    site = searchSite;
    window = searchWindow;
}

void CTextSearch::Begin(const char* method, int cursor, bool searchBackwards) {
    if (started)
        throw fw::Exception(std::string("CTextSearch::") + method + "() - Search already started");
    started = true;
    cursorIndex = cursor;
    backwards = searchBackwards;
    found = false;
    hasMatch = false;
    match = cursor;
    matchEnd = cursor;
    matchCount = -1;
    running = false;
}

void CTextSearch::SearchStart(int cursor, bool searchBackwards) {
    Begin("SearchStart", cursor, searchBackwards);
    pattern = tlib::TString();
    caseSensitive = 0;
}

void CTextSearch::LastSearch(int cursor, bool searchBackwards) {
    Begin("LastSearch", cursor, searchBackwards);
    StartSearch();
}

void CTextSearch::SearchFinish() {
    RequireStarted("SearchFinish");
    started = false;
    StopSearch();
    if (site != nullptr) {
        site->ClearSearchMatch();
    }
}

void CTextSearch::FindNext() {
    RequireStarted("FindNext");
    FindFromMatch(false);
}

void CTextSearch::FindPrev() {
    RequireStarted("FindPrev");
    FindFromMatch(true);
}

void CTextSearch::FindFromMatch(bool back) {
    if (running) {
        return;
    }
    // From the match just shown, so that the next one is found; before any
    // match was shown, from the cursor itself.
    if (hasMatch) {
        cursorIndex = back ? match - 1 : match + 1;
    }
    backwards = back;
    StartSearch();
}

void CTextSearch::RequireStarted(const char* method) const {
    if (!started) {
        throw fw::Exception(std::string("CTextSearch::") + method + "() - Search not started");
    }
}

void CTextSearch::SetString(tlib::TString s) {
    RequireStarted("SetString");
    StopSearch();
    pattern = s;
    StartSearch();
}

tlib::TString CTextSearch::GetString() const {
    RequireStarted("GetString");
    return pattern;
}

bool CTextSearch::GetCaseSensitive() const {
    RequireStarted("GetCaseSensitive");
    return caseSensitive != 0;
}

void CTextSearch::SetCaseSensitive(bool sensitive) {
    RequireStarted("SetCaseSensitive");
    StopSearch();
    caseSensitive = sensitive ? 1 : 0;
    StartSearch();
}

void CTextSearch::StartSearch() {
    if (running) {
        throw fw::Exception("CTextSearch::StartSearch() - Search already running");
    }
    const int patternLength = static_cast<int>(pattern.length);
    if (patternLength == 0) {
        return;
    }
    if (site == nullptr) {
        throw fw::Exception("CTextSearch::StartSearch() - Search not initialised");
    }
    // The text may have changed or moved since the last start: take it afresh.
    text = site->GetSearchText(length);
    cursorUnit = site->UnitFromIndex(cursorIndex);
    if (caseSensitive == 0) {
        const LCID locale = GetUserDefaultLCID();
        if (locale != noCaseLocale) {
            noCaseFilter = CNoCaseFilter::ForUserLocale();
            noCaseLocale = locale;
        }
    }

    found = false;
    running = true;
    workersLeft = 4;
    parts = std::make_shared<CSearchParts>(0, length, CSearchParts::CountFor(length));
    for (int k = 0; k < 4; ++k) {
        CSearchWorkerThread* worker = nullptr;
        try {
            worker = NewWorker(k);
            liveWorkers.Add(worker);
        } catch (...) {
            // The workers already started are stopped and reclaimed when they
            // report; this search ends without a result.
            if (worker != nullptr) {
                worker->Stop();
                delete worker;
            }
            StopSearch();
            throw;
        }
        workers[k] = worker;
    }
}

CSearchWorkerThread* CTextSearch::NewWorker(int index) {
    return new CSearchWorkerThread(window, index, parts, text, length, cursorUnit,
                                   pattern.GetData(), static_cast<int>(pattern.length),
                                   caseSensitive != 0, noCaseFilter);
}

void CTextSearch::StopSearch() {
    if (!running) {
        return;
    }
    for (CSearchWorkerThread*& worker : workers) {
        if (worker != nullptr) {
            worker->Stop();
        }
    }
    ClearCurrentWorkers();
}

void CTextSearch::ClearCurrentWorkers() {
    running = false;
    parts.reset(); // the stopped workers still hold it
    for (CSearchWorkerThread*& worker : workers) {
        worker = nullptr;
    }
    workersLeft = 0;
}

bool CTextSearch::AllWorkersEnded() const {
    for (int i = 0; i < liveWorkers._GetCount(); ++i)
        if (!liveWorkers[i]->HasEnded())
            return false;
    return true;
}

void CTextSearch::StopAndJoinWorkers() {
    const int n = liveWorkers._GetCount();
    if (n == 0) {
        return;
    }
    for (int i = 0; i < n; ++i) {
        liveWorkers[i]->Stop();
    }
    for (int i = 0; i < n; ++i) {
        liveWorkers[i]->Join();
    }
    // A running search read the old text: its results are dropped.
    if (running) {
        ClearCurrentWorkers();
    }
}

int CTextSearch::CurrentSlot(CSearchWorkerThread* worker) const {
    for (int k = 0; k < 4; ++k) {
        if (workers[k] == worker) {
            return k;
        }
    }
    return -1;
}

void CTextSearch::OnWorkerDone(CSearchWorkerThread* worker) {
    // Only a worker that this search started and that has finished counts:
    // a stray message, or one naming a worker still scanning, is ignored.
    if (worker == nullptr || !liveWorkers.Contains(worker) || !worker->IsDone()) {
        return;
    }
    worker->Join();
    const int k = CurrentSlot(worker);
    if (k >= 0) {
        workers[k] = nullptr;
        --workersLeft;
    }
    DeleteWorker(worker);
    if (k >= 0 && workersLeft == 0) {
        FinishRunning();
    }
}

void CTextSearch::FinishRunning() {
    // Every worker has ended: each part was scanned by the one that took it.
    SSearchChoice choice =
        ChooseSearchMatch(parts->Results(), parts->Count(), cursorUnit, backwards);
    int total = 0;
    for (int k = 0; k < parts->Count(); ++k) {
        total += (*parts)[k].count;
    }
    parts.reset();
    running = false;
    matchCount = total;
    found = choice.found;
    if (!found) {
        return;
    }
    // Start and end are converted on their own: a pair inside the match
    // makes its length in characters differ from its length in units.
    const int patternLength = static_cast<int>(pattern.length);
    match = site->IndexFromUnit(choice.match);
    matchEnd = site->IndexFromUnit(choice.match + patternLength);
    hasMatch = true;
    site->SetSearchMatch(match, matchEnd - match);
}

void CTextSearch::DeleteWorker(CSearchWorkerThread* worker) {
    liveWorkers.RemoveItem(worker);
    delete worker;
}

} // namespace Inkwell
