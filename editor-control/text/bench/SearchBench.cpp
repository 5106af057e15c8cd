// Search benchmark: the four-worker search against the same scan on one
// thread, case-sensitive and case-insensitive, on generated text. Prints the
// median of several runs in bytes of text per second and the ratio.
//
//   textbench [megabytes of text, default 200] [runs, default 5]
#include "editor-control/text/CSearchWorkerThread.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/tests/SearchTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace Inkwell;

namespace {

// A site over a plain buffer that is never changed.
class CBufferSite : public ISearchSite {
public:
    CBufferSite(const wchar_t* text, int units) : text(text), units(units) {}
    const wchar_t* GetSearchText(int& size) override {
        size = units;
        return text;
    }
    int IndexFromUnit(int unit) override { return unit; }
    int UnitFromIndex(int index) override { return index; }
    void SetSearchMatch(int, int) override {}
    void ClearSearchMatch() override {}
    void DetachSearch() override {}

private:
    const wchar_t* text;
    int units;
};

double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Words of English-like text, one line in ten ending early; the pattern
// appears now and then.
void Generate(wchar_t* text, int units) {
    static const wchar_t* const words[] = {L"the",    L"quick",  L"brown", L"fox",   L"jumps",
                                           L"over",   L"lazy",   L"dog",   L"needs", L"a",
                                           L"window", L"editor", L"with",  L"text",  L"line"};
    std::mt19937 rng(1);
    int p = 0;
    int column = 0;
    while (p < units - 1) {
        const wchar_t* w = (rng() % 10000 == 0) ? L"Needle" : words[rng() % 15];
        while (*w != 0 && p < units - 1) {
            text[p++] = *w++;
            ++column;
        }
        if (p < units - 1) {
            text[p++] = (column > 70 || rng() % 50 == 0) ? L'\n' : L' ';
            column = text[p - 1] == L'\n' ? 0 : column;
        }
    }
    text[units - 1] = L'\n';
}

struct SFigure {
    double seconds;
    int count;
};

SFigure TimeOneThread(const wchar_t* text, int units, const wchar_t* pattern, int patternLength,
                      bool caseSensitive, int runs, const CNoCaseFilter& filter = CNoCaseFilter()) {
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Now();
        SSearchQuarter q = CSearchWorkerThread::ScanQuarter(text, units, 0, units, 0, pattern,
                                                            patternLength, caseSensitive, filter);
        times.push_back(Now() - t0);
        count = q.count;
    }
    return {Median(times), count};
}

// One worker thread over the whole text, started and joined.
SFigure TimeOneWorker(const wchar_t* text, int units, const wchar_t* pattern, int patternLength,
                      bool caseSensitive, int runs, const CNoCaseFilter& filter) {
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Now();
        CSearchWorkerThread worker(nullptr, 0, text, units, 0, units, 0, pattern, patternLength,
                                   caseSensitive, filter);
        worker.Join();
        times.push_back(Now() - t0);
        count = worker.GetCount();
    }
    return {Median(times), count};
}

SFigure TimeFourWorkers(const wchar_t* text, int units, const wchar_t* pattern, int patternLength,
                        bool caseSensitive, int runs) {
    SearchTest::CSearchPump pump;
    CBufferSite site(text, units);
    CTextSearch search;
    search.Initialise(&site, pump.Window());
    pump.SetSearch(&search);
    search.SearchStart(0, false);
    if (caseSensitive) {
        search.SetCaseSensitive(true);
    }
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Now();
        search.SetString(tlib::TString(static_cast<uint32_t>(patternLength), pattern));
        if (!SearchTest::WaitForSearch(pump, search, 600000)) {
            std::printf("search did not finish\n");
            std::exit(1);
        }
        times.push_back(Now() - t0);
        count = search.GetMatchCount();
    }
    search.SearchFinish();
    return {Median(times), count};
}

void Report(const char* what, double megabytes, const SFigure& one, const SFigure& worker,
            const SFigure& four) {
    double bytes = megabytes * 1024.0 * 1024.0;
    std::printf("%s, %.0f MB of text:\n", what, megabytes);
    std::printf(
        "  one thread:   %8.3f s  %8.1f MB/s  (%d matches; the scan on the calling thread)\n",
        one.seconds, bytes / one.seconds / 1048576.0, one.count);
    std::printf(
        "  one worker:   %8.3f s  %8.1f MB/s  (%d matches; one worker thread started and joined)\n",
        worker.seconds, bytes / worker.seconds / 1048576.0, worker.count);
    std::printf("  four workers: %8.3f s  %8.1f MB/s  (%d matches)\n", four.seconds,
                bytes / four.seconds / 1048576.0, four.count);
    std::printf("  speed-up:     %8.2f x over one thread, %.2f x over one worker%s\n",
                one.seconds / four.seconds, worker.seconds / four.seconds,
                one.count == four.count && worker.count == four.count ? "" : "  COUNTS DIFFER");
}

} // namespace

int main(int argc, char** argv) {
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const int units = megabytes * 1024 * 512;
    wchar_t* text = static_cast<wchar_t*>(VirtualAlloc(nullptr, static_cast<size_t>(units) * 2,
                                                       MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (text == nullptr) {
        std::printf("cannot allocate %d MB\n", megabytes);
        return 1;
    }
    Generate(text, units);
    const wchar_t pattern[] = L"Needle";
    const int patternLength = 6;

    SFigure one = TimeOneThread(text, units, pattern, patternLength, true, runs);
    SFigure worker =
        TimeOneWorker(text, units, pattern, patternLength, true, runs, CNoCaseFilter());
    SFigure four = TimeFourWorkers(text, units, pattern, patternLength, true, runs);
    Report("Search, case-sensitive", megabytes, one, worker, four);

    // Case-insensitive: the four workers skip, through the filter, the
    // positions whose first unit rules a match out; one thread scans with
    // the same filter. The plain scan that asks the system at every position
    // is slow, so it runs on a tenth of the text.
    const CNoCaseFilter filter = CNoCaseFilter::ForUserLocale();
    SFigure oneNoCase = TimeOneThread(text, units, pattern, patternLength, false, runs, filter);
    SFigure workerNoCase = TimeOneWorker(text, units, pattern, patternLength, false, runs, filter);
    SFigure fourNoCase = TimeFourWorkers(text, units, pattern, patternLength, false, runs);
    Report("Search, case-insensitive", megabytes, oneNoCase, workerNoCase, fourNoCase);

    const int plainUnits = std::max(units / 10, 1024);
    const double plainMegabytes = plainUnits * 2.0 / 1048576.0;
    SFigure plain = TimeOneThread(text, plainUnits, pattern, patternLength, false, 3);
    SFigure filtered = TimeOneThread(text, plainUnits, pattern, patternLength, false, 3, filter);
    std::printf("Case-insensitive, one thread, %.0f MB: system comparison at every position "
                "%.1f MB/s, filtered %.1f MB/s (%d and %d matches)%s\n",
                plainMegabytes, plainMegabytes / plain.seconds, plainMegabytes / filtered.seconds,
                plain.count, filtered.count, plain.count == filtered.count ? "" : "  DIFFER");
    VirtualFree(text, 0, MEM_RELEASE);
    return 0;
}
