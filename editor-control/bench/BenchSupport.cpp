/*
 * Times benchmark runs with the performance counter and reduces repeated timings to their minimum,
 * median and maximum. It prints aligned report lines to stdout, flushing after each so that
 * progress shows while a long run goes on. A switch shared by the whole file decides whether
 * report lines print a target verdict.
 */
#include "editor-control/bench/BenchSupport.h"

#include "base/WinApi.h"

#include <algorithm>
#include <cstdio>

namespace Inkwell {
namespace Bench {

namespace {
bool targetsApply = true;

// "median (min..max)", or the value alone when the runs agree.
std::string Spread(const SStats& s) {
    char text[96];
    if (s.min == s.max)
        std::snprintf(text, sizeof text, "%10.3f", s.median);
    else
        std::snprintf(text, sizeof text, "%10.3f (%.3f..%.3f)", s.median, s.min, s.max);
    return text;
}
} // namespace

double Now() {
    // Queried once, on the first call, and reused by every later one.
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    // Only the difference between two calls is meaningful, as TimeRuns uses it.
    return static_cast<double>(c.QuadPart) / frequency;
}

// Takes the values by value so it can sort them; an empty vector gives all zeros.
SStats Stats(std::vector<double> values) {
    if (values.empty())
        return SStats();
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // E.g. {1, 2, 4, 9} gives (2 + 4) / 2 = 3, and {1, 5, 9} gives 5.
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return SStats(values.front(), median, values.back());
}

double Median(std::vector<double> values) {
    return Stats(std::move(values)).median;
}

void SetTargetsApply(bool apply) {
    targetsApply = apply;
}

bool TargetsApply() {
    return targetsApply;
}

void Section(const std::string& title) {
    std::printf("\n== %s ==\n", title.c_str());
    std::fflush(stdout);
}

void Note(const std::string& text) {
    std::printf("   %s\n", text.c_str());
    std::fflush(stdout);
}

void Report(const std::string& figure, const SStats& value, const std::string& unit,
            const std::string& baseline, const SStats& baselineValue, double target) {
    // A baseline median of zero gives ratio 0, which then counts as a met target.
    const double ratio = baselineValue.median > 0 ? value.median / baselineValue.median : 0;
    std::printf("%-48s %s %-3s", figure.c_str(), Spread(value).c_str(), unit.c_str());
    if (!baseline.empty())
        std::printf(" | %-32s %s %-3s | ratio %6.2f", baseline.c_str(),
                    Spread(baselineValue).c_str(), unit.c_str(), ratio);
    if (target > 0 && targetsApply)
        std::printf("  (target <= %.2f: %s)", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace Bench
} // namespace Inkwell
