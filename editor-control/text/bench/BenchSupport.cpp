/*
 * Implements the benchmark helpers: a clock built on the performance counter, medians, report
 * lines whose verdicts depend on one file-level flag, and a memory tally. The three document
 * generators are layered: MakeStoredLines passes MakeLines through a CText, and MakeLines cuts
 * whole lines from MakeDocument. A SetTargetsApply call affects only the Report calls made after
 * it.
 */
#include "BenchSupport.h"

#include "base/WinApi.h"

#include <algorithm>
#include <cstdio>

namespace Inkwell {
namespace Bench {

double Now() {
    // The frequency is queried once, on the first call, and reused afterwards.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // For an even count the two middle values are averaged, e.g. {4,1,3,2} sorts to 1,2,3,4 and
    // gives (2+3)/2 = 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

namespace {
bool g_targetsApply = true;
} // namespace

void SetTargetsApply(bool apply) {
    g_targetsApply = apply;
}

void Section(const std::string& title) {
    std::printf("\n== %s ==\n", title.c_str());
    std::fflush(stdout);
}

void Note(const std::string& text) {
    std::printf("   %s\n", text.c_str());
    std::fflush(stdout);
}

void Report(const std::string& figure, double value, const std::string& unit,
            const std::string& baseline, double baselineValue, double target) {
    // A zero baseline gives ratio 0, which then counts as meeting any target.
    double ratio = baselineValue > 0 ? value / baselineValue : 0;
    std::printf("%-52s %10.3f %-3s | %-34s %10.3f %-3s | ratio %6.2f", figure.c_str(), value,
                unit.c_str(), baseline.c_str(), baselineValue, unit.c_str(), ratio);
    // For example, a value of 6 against a baseline of 2 gives a ratio of 3, which is met when the
    // target is 3.
    if (target > 0 && g_targetsApply)
        std::printf("  (target <= %.2f: %s)", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

std::wstring MakeDocument(size_t units, unsigned seed) {
    std::wstring s;
    s.reserve(units + 80);
    // The seed is mixed first, so that neighbouring seeds start the generator in different states.
    unsigned x = seed * 2654435761u + 1;
    auto next = [&x](unsigned n) {
        x = x * 1664525u + 1013904223u;
        // The low 8 bits are dropped before the modulo.
        return (x >> 8) % n;
    };
    while (s.size() < units) {
        unsigned len = next(65);
        size_t start = s.size();
        // One line in four is indented, with 0 to 3 tabs.
        unsigned tabs = next(4) == 0 ? next(4) : 0;
        s.append(tabs, L'\t');
        while (s.size() - start < len) {
            unsigned word = 1 + next(9);
            for (unsigned i = 0; i < word && s.size() - start < len; ++i)
                s.push_back(static_cast<wchar_t>(L'a' + next(26)));
            // A space is added only if at least one more unit still fits, so no word is cut down
            // to nothing after it.
            if (s.size() - start + 1 < len)
                s.push_back(L' ');
            else
                break;
        }
        while (!s.empty() && s.back() == L' ')
            s.pop_back();
        // About one line in a hundred gets 1 to 3 trailing spaces back.
        if (next(100) == 0)
            s.append(1 + next(3), L' '); // a line that ends in spaces
        s.push_back(L'\n');
    }
    return s;
}

std::wstring MakeLines(int lines, unsigned seed) {
    // Each line averages about 33 units, so 40 units per line usually yields enough lines.
    std::wstring doc = MakeDocument(static_cast<size_t>(lines) * 40, seed);
    std::wstring out;
    out.reserve(doc.size());
    int n = 0;
    size_t start = 0;
    while (n < lines) {
        size_t end = doc.find(L'\n', start);
        // If the document still runs short, lines are taken again from its start.
        if (end == std::wstring::npos) {
            start = 0;
            continue;
        }
        out.append(doc, start, end - start + 1);
        start = end + 1;
        ++n;
    }
    return out;
}

std::wstring MakeStoredLines(int lines, unsigned seed) {
    std::wstring raw = MakeLines(lines, seed);
    CText t(nullptr, raw.data(), static_cast<int>(raw.size()), nullptr);
    return std::wstring(t.GetBuffer(), static_cast<size_t>(t.GetTextSize()));
}

double PrivateBytes() {
    // The committed private regions of the address space, walked one by one
    // (the process counters do not follow every allocation under Wine).
    double total = 0;
    const char* p = nullptr;
    MEMORY_BASIC_INFORMATION info;
    while (VirtualQuery(p, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE)
            total += static_cast<double>(info.RegionSize);
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        // The walk stops when the next address would wrap around or fail to advance.
        if (next <= p)
            break;
        p = next;
    }
    return total;
}

} // namespace Bench
} // namespace Inkwell
