// What every benchmark program of the editor control shares: a clock, the
// spread of repeated runs, and the report lines. Every figure is printed as
// its minimum, median and maximum over the runs, so that one run disturbed
// by the rest of a shared machine does not decide a verdict; the verdict
// takes the medians.
#pragma once

#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

// Seconds on a monotonic high-resolution clock.
double Now();

// The minimum, median and maximum of some runs (all three equal for a
// single value).
struct SStats {
    double min = 0, median = 0, max = 0;
    SStats() = default;
    SStats(double v) : min(v), median(v), max(v) {}
    SStats(double lo, double mid, double hi) : min(lo), median(mid), max(hi) {}
    SStats operator*(double f) const { return SStats(min * f, median * f, max * f); }
    SStats operator/(double d) const { return SStats(min / d, median / d, max / d); }
};

SStats Stats(std::vector<double> values);
double Median(std::vector<double> values);

// Runs body runs times; the spread of its durations in seconds.
template <class F> SStats TimeRuns(int runs, F body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Now();
        body();
        times.push_back(Now() - t0);
    }
    return Stats(times);
}

// One line of the report: a figure, its baseline, the ratio of their
// medians and the target (the largest ratio allowed; 0 when the line is for
// information only).
void Report(const std::string& figure, const SStats& value, const std::string& unit,
            const std::string& baseline, const SStats& baselineValue, double target);
void Section(const std::string& title);
void Note(const std::string& text);
// The targets hold for the full sizes; a quick run prints no verdicts.
void SetTargetsApply(bool apply);
bool TargetsApply();

} // namespace Bench
} // namespace Inkwell
