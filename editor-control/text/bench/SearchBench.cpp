// Search benchmark: the four-worker search against the same scan on one
// thread, case-sensitive and case-insensitive, on generated text. Prints the
// median (min..max) of several runs and the ratios.
//
// First the machine's read speeds: how fast one thread and four threads read
// the text with a plain loop and with SSE2 loads, and how fast wmemchr finds
// the pattern's first unit. The four-worker search is then compared with the
// four-thread read speed measured beside each of its runs.
//
//   searchbench [megabytes of text, default 200] [runs, default 5]
#include "editor-control/bench/BenchSupport.h"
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
    Bench::SStats seconds;
    int count;
};

SFigure TimeOneThread(const wchar_t* text, int units, const wchar_t* pattern, int patternLength,
                      bool caseSensitive, int runs, const CNoCaseFilter& filter = CNoCaseFilter()) {
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Bench::Now();
        SSearchPart q = CSearchWorkerThread::ScanRange(text, units, 0, units, 0, pattern,
                                                       patternLength, caseSensitive, filter);
        times.push_back(Bench::Now() - t0);
        count = q.count;
    }
    return {Bench::Stats(times), count};
}

// One worker thread over the whole text, started and joined.
SFigure TimeOneWorker(const wchar_t* text, int units, const wchar_t* pattern, int patternLength,
                      bool caseSensitive, int runs, const CNoCaseFilter& filter) {
    std::vector<double> times;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        double t0 = Bench::Now();
        CSearchWorkerThread worker(nullptr, 0, text, units, 0, units, 0, pattern, patternLength,
                                   caseSensitive, filter);
        worker.Join();
        times.push_back(Bench::Now() - t0);
        count = worker.GetCount();
    }
    return {Bench::Stats(times), count};
}

// --- The machine's read speeds: how fast the text can be read at all ------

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

// Seconds for body over the text on `threads` threads, each over its
// quarter (or the whole text on one), threads started and joined.
template <class F> double TimeThreadsOnce(const wchar_t* text, int units, int threads, F body) {
    double t0 = Bench::Now();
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
    return Bench::Now() - t0;
}

// The median of several runs of TimeThreadsOnce.
template <class F>
double TimeThreads(const wchar_t* text, int units, int threads, int runs, F body) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r)
        times.push_back(TimeThreadsOnce(text, units, threads, body));
    return Bench::Median(times);
}

// The four workers' search and, just before each run of it, the machine's
// read speed on one thread and on four: on a shared machine the speed of
// the moment differs from run to run, so the search is compared with the
// reference taken beside it, run by run.
struct SFourWorkers {
    SFigure search;
    Bench::SStats read1;
    Bench::SStats read4;
    Bench::SStats share; // per run: the search's speed over the four-thread read speed
};

SFourWorkers TimeFourWorkers(const wchar_t* text, int units, const wchar_t* pattern,
                             int patternLength, bool caseSensitive, int runs) {
    SearchTest::CSearchPump pump;
    CBufferSite site(text, units);
    CTextSearch search;
    search.Initialise(&site, pump.Window());
    pump.SetSearch(&search);
    search.SearchStart(0, false);
    if (caseSensitive) {
        search.SetCaseSensitive(true);
    }
    std::vector<double> times, read1, read4, share;
    int count = 0;
    for (int r = 0; r < runs; ++r) {
        read1.push_back(TimeThreadsOnce(text, units, 1, ReadBlocks));
        read4.push_back(TimeThreadsOnce(text, units, 4, ReadBlocks));
        double t0 = Bench::Now();
        search.SetString(tlib::TString(static_cast<uint32_t>(patternLength), pattern));
        if (!SearchTest::WaitForSearch(pump, search, 600000)) {
            std::printf("search did not finish\n");
            std::exit(1);
        }
        times.push_back(Bench::Now() - t0);
        share.push_back(read4.back() / times.back());
        count = search.GetMatchCount();
    }
    search.SearchFinish();
    SFourWorkers f;
    f.search = {Bench::Stats(times), count};
    f.read1 = Bench::Stats(read1);
    f.read4 = Bench::Stats(read4);
    f.share = Bench::Stats(share);
    return f;
}

void ReportReadSpeeds(const wchar_t* text, int units, double megabytes, int runs) {
    const double bytes = megabytes * 1048576.0;
    auto rate = [&](double seconds) { return bytes / seconds / 1048576.0; };
    double sum1 = TimeThreads(text, units, 1, runs, SumUnits);
    double sum4 = TimeThreads(text, units, 4, runs, SumUnits);
    double read1 = TimeThreads(text, units, 1, runs, ReadBlocks);
    double read4 = TimeThreads(text, units, 4, runs, ReadBlocks);
    double chr1 = TimeThreads(text, units, 1, runs,
                              [](const wchar_t* t, int n) { return CountWithWmemchr(t, n, L'N'); });
    std::printf("The machine's read speeds, %.0f MB of text:\n", megabytes);
    std::printf(
        "  read, a unit at a time:      1 thread %8.1f MB/s, 4 threads %8.1f MB/s (%.2f x)\n",
        rate(sum1), rate(sum4), sum1 / sum4);
    std::printf(
        "  read, sixteen bytes at once: 1 thread %8.1f MB/s, 4 threads %8.1f MB/s (%.2f x)\n",
        rate(read1), rate(read4), read1 / read4);
    std::printf("  first unit with wmemchr:     1 thread %8.1f MB/s\n", rate(chr1));
}

// Megabytes per second of the medians.
double Rate(double megabytes, const Bench::SStats& seconds) {
    return megabytes / seconds.median;
}

// The figures of one pattern, and the verdict on the four workers: at least
// 2.5 x one thread where the machine's four threads read at least 3 x as
// fast as one; otherwise at least 80 % of the four threads' read speed. Both
// speeds are those measured beside the search, run by run; the verdict
// takes the median of the runs.
void Report(const std::string& what, double megabytes, const SFigure& one, const SFigure& worker,
            const SFourWorkers& fourWorkers, bool withTarget) {
    const SFigure& four = fourWorkers.search;
    Bench::Section(what);
    Bench::Report("one thread (the scan on the calling thread)", one.seconds, "s", "", 0, 0);
    Bench::Report("one worker thread started and joined", worker.seconds, "s", "", 0, 0);
    Bench::Report("four workers", four.seconds, "s", "one thread", one.seconds, 0);
    Bench::Report("reading the text on four threads, beside them", fourWorkers.read4, "s",
                  "on one thread", fourWorkers.read1, 0);
    const double speedUp = one.seconds.median / four.seconds.median;
    const double readGain = fourWorkers.read1.median / fourWorkers.read4.median;
    const double readRate4 = megabytes / fourWorkers.read4.median;
    std::printf("   %d matches%s; four workers %.1f MB/s, %.2f x one thread (min %.2f x, max "
                "%.2f x)\n",
                four.count,
                one.count == four.count && worker.count == four.count ? "" : "  COUNTS DIFFER",
                Rate(megabytes, four.seconds), speedUp, one.seconds.min / four.seconds.max,
                one.seconds.max / four.seconds.min);
    // The target is the case-sensitive scan's: a case-insensitive one asks
    // the system about candidates and is for information.
    if (!Bench::TargetsApply() || !withTarget)
        return;
    if (readGain >= 3)
        std::printf("   target: >= 2.50 x one thread (four threads read %.2f x as fast as one): "
                    "%s\n",
                    readGain, speedUp >= 2.5 ? "met" : "MISSED");
    else
        std::printf("   target: >= 80%% of the four-thread read speed %.1f MB/s (four threads "
                    "read only %.2f x as fast as one here): %.0f%% (runs %.0f%%..%.0f%%), %s\n",
                    readRate4, readGain, 100.0 * fourWorkers.share.median,
                    100.0 * fourWorkers.share.min, 100.0 * fourWorkers.share.max,
                    fourWorkers.share.median >= 0.8 ? "met" : "MISSED");
}

} // namespace

// searchbench.exe [megabytes [runs]] | --quick (20 MB, 3 runs)
int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int megabytes = quick ? 20 : argc > 1 ? std::atoi(argv[1]) : 200;
    const int runs = quick ? 3 : argc > 2 ? std::atoi(argv[2]) : 5;
    Bench::SetTargetsApply(!quick);
    const int units = megabytes * 1024 * 512;
    wchar_t* text = static_cast<wchar_t*>(VirtualAlloc(nullptr, static_cast<size_t>(units) * 2,
                                                       MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (text == nullptr) {
        std::printf("cannot allocate %d MB\n", megabytes);
        return 1;
    }
    Generate(text, units);
    ReportReadSpeeds(text, units, megabytes, runs);
    Bench::Note("(the four-thread read speed is the machine's own reference: it is no ceiling");
    Bench::Note(" when the text sits in the processor's cache, as a small text does)");

    // A pattern whose first unit is rare in the text, and one whose first
    // unit is common (every candidate position must then be compared), each
    // case-sensitive and case-insensitive (the workers skip, through the
    // filter, positions whose first unit rules a match out).
    const CNoCaseFilter filter = CNoCaseFilter::ForUserLocale();
    const struct {
        const wchar_t* pattern;
        const char* name;
    } patterns[] = {{L"Needle", "\"Needle\" (rare first unit)"},
                    {L"e l", "\"e l\" (common first unit)"}};
    for (const auto& p : patterns) {
        const int length = static_cast<int>(std::wcslen(p.pattern));
        for (bool caseSensitive : {true, false}) {
            const CNoCaseFilter& f = caseSensitive ? CNoCaseFilter() : filter;
            SFigure one = TimeOneThread(text, units, p.pattern, length, caseSensitive, runs, f);
            SFigure worker = TimeOneWorker(text, units, p.pattern, length, caseSensitive, runs, f);
            // A case-sensitive search takes a few milliseconds, about what
            // the rest of a shared machine can take from it now and then:
            // more runs give a steadier median.
            SFourWorkers four = TimeFourWorkers(text, units, p.pattern, length, caseSensitive,
                                                caseSensitive ? runs * 4 : runs);
            Report(std::string("Search for ") + p.name +
                       (caseSensitive ? ", case-sensitive, " : ", case-insensitive, ") +
                       std::to_string(megabytes) + " MB",
                   megabytes, one, worker, four, caseSensitive);
        }
    }
    const wchar_t pattern[] = L"Needle";
    const int patternLength = 6;
    // What starting and joining a worker costs, apart from its scan.
    SFigure start =
        TimeOneWorker(text, 512, pattern, patternLength, true, runs * 4, CNoCaseFilter());
    Bench::Report("a worker started and joined over 1 KB", start.seconds * 1e3, "ms", "", 0, 0);

    const int plainUnits = std::max(units / 10, 1024);
    const double plainMegabytes = plainUnits * 2.0 / 1048576.0;
    SFigure plain = TimeOneThread(text, plainUnits, pattern, patternLength, false, 3);
    SFigure filtered = TimeOneThread(text, plainUnits, pattern, patternLength, false, 3, filter);
    std::printf("Case-insensitive, one thread, %.0f MB: system comparison at every position "
                "%.1f MB/s, filtered %.1f MB/s (%d and %d matches)%s\n",
                plainMegabytes, Rate(plainMegabytes, plain.seconds),
                Rate(plainMegabytes, filtered.seconds), plain.count, filtered.count,
                plain.count == filtered.count ? "" : "  DIFFER");
    VirtualFree(text, 0, MEM_RELEASE);
    return 0;
}
