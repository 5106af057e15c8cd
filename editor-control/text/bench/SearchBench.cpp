// Search benchmark: the four-worker search against the same scan on one
// thread, case-sensitive and case-insensitive, on generated text. Prints the
// median of several runs in bytes of text per second and the ratio.
//
// First the machine's ceiling: how fast one thread and four threads read the
// text with a plain loop and with SSE2 loads, and how fast wmemchr finds the
// pattern's first unit.
//
//   searchbench [megabytes of text, default 200] [runs, default 5]
#include "editor-control/text/CSearchWorkerThread.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/tests/SearchTestSupport.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <random>
#include <thread>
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

// --- The machine's ceiling: how fast the text can be read at all ----------

volatile unsigned g_sink;

// A plain loop over the units, one at a time (what a scan that looks at each
// unit with ordinary code costs at best).
unsigned SumUnits(const wchar_t* t, int units) {
    unsigned sum = 0;
    for (int i = 0; i < units; ++i)
        sum += t[i];
    return sum;
}

// Sixteen bytes at a time, nothing but the loads (the bandwidth itself).
__attribute__((target("sse2"))) unsigned ReadBlocks(const wchar_t* t, int units) {
    __m128i acc = _mm_setzero_si128();
    int i = 0;
    for (; units - i >= 32; i += 32) {
        const __m128i* q = reinterpret_cast<const __m128i*>(t + i);
        acc = _mm_xor_si128(acc, _mm_loadu_si128(q));
        acc = _mm_xor_si128(acc, _mm_loadu_si128(q + 1));
        acc = _mm_xor_si128(acc, _mm_loadu_si128(q + 2));
        acc = _mm_xor_si128(acc, _mm_loadu_si128(q + 3));
    }
    unsigned rest = 0;
    for (; i < units; ++i)
        rest ^= t[i];
    return static_cast<unsigned>(_mm_cvtsi128_si32(acc)) ^ rest;
}

// The first unit of the pattern found with the C library's wmemchr.
unsigned CountWithWmemchr(const wchar_t* t, int units, wchar_t head) {
    unsigned n = 0;
    const wchar_t* end = t + units;
    for (const wchar_t* p = t; p < end; ++p) {
        p = std::wmemchr(p, head, static_cast<size_t>(end - p));
        if (p == nullptr)
            break;
        ++n;
    }
    return n;
}

// Seconds (median) for body over the text on `threads` threads, each over
// its quarter (or the whole text on one), threads started and joined.
template <class F>
double TimeThreads(const wchar_t* text, int units, int threads, int runs, F body) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        double t0 = Now();
        if (threads == 1) {
            g_sink = body(text, units);
        } else {
            std::vector<std::thread> pool;
            for (int k = 0; k < threads; ++k) {
                int a = static_cast<int>(static_cast<long long>(units) * k / threads);
                int b = static_cast<int>(static_cast<long long>(units) * (k + 1) / threads);
                pool.emplace_back([=] { g_sink = body(text + a, b - a); });
            }
            for (std::thread& th : pool)
                th.join();
        }
        times.push_back(Now() - t0);
    }
    return Median(times);
}

struct SCeiling {
    double read1 = 0; // seconds to read the text on one thread, sixteen bytes at once
    double read4 = 0; // the same on four threads
};

SCeiling ReportCeiling(const wchar_t* text, int units, double megabytes, int runs) {
    const double bytes = megabytes * 1048576.0;
    auto rate = [&](double seconds) { return bytes / seconds / 1048576.0; };
    double sum1 = TimeThreads(text, units, 1, runs, SumUnits);
    double sum4 = TimeThreads(text, units, 4, runs, SumUnits);
    double read1 = TimeThreads(text, units, 1, runs, ReadBlocks);
    double read4 = TimeThreads(text, units, 4, runs, ReadBlocks);
    double chr1 = TimeThreads(text, units, 1, runs,
                              [](const wchar_t* t, int n) { return CountWithWmemchr(t, n, L'N'); });
    std::printf("The machine's ceiling, %.0f MB of text:\n", megabytes);
    std::printf(
        "  read, a unit at a time:      1 thread %8.1f MB/s, 4 threads %8.1f MB/s (%.2f x)\n",
        rate(sum1), rate(sum4), sum1 / sum4);
    std::printf(
        "  read, sixteen bytes at once: 1 thread %8.1f MB/s, 4 threads %8.1f MB/s (%.2f x)\n",
        rate(read1), rate(read4), read1 / read4);
    std::printf("  first unit with wmemchr:     1 thread %8.1f MB/s\n", rate(chr1));
    SCeiling c;
    c.read1 = read1;
    c.read4 = read4;
    return c;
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

// searchbench.exe [megabytes [runs]] | --quick (20 MB, 3 runs)
int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int megabytes = quick ? 20 : argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = quick ? 3 : argc > 2 ? std::atoi(argv[2]) : 5;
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
    const SCeiling ceiling = ReportCeiling(text, units, megabytes, runs);

    SFigure one = TimeOneThread(text, units, pattern, patternLength, true, runs);
    SFigure worker =
        TimeOneWorker(text, units, pattern, patternLength, true, runs, CNoCaseFilter());
    SFigure four = TimeFourWorkers(text, units, pattern, patternLength, true, runs);
    Report("Search, case-sensitive", megabytes, one, worker, four);
    // Where the limit is: a scan cannot read faster than the loads alone.
    std::printf("  against the ceiling: one thread at %.0f%% of one thread's read, four workers "
                "at %.0f%% of four threads' read;\n  four threads read %.2f x as fast as one, "
                "the most four workers can gain over a scan as fast as the read\n",
                100.0 * ceiling.read1 / one.seconds, 100.0 * ceiling.read4 / four.seconds,
                ceiling.read1 / ceiling.read4);
    // What starting and joining a worker costs, apart from its scan.
    SFigure start =
        TimeOneWorker(text, 512, pattern, patternLength, true, runs * 4, CNoCaseFilter());
    std::printf("  a worker started and joined over 1 KB: %.3f ms\n", start.seconds * 1e3);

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
