// Helpers of the text engine's benchmark program: a clock, medians, the
// report lines, generated documents and the process's memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Inkwell {
namespace Bench {

// Seconds on a monotonic high-resolution clock.
double Now();

double Median(std::vector<double> values);

// Runs body runs times and returns the median of its durations in seconds.
template <class F> double MedianTime(int runs, F body) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        body();
        times.push_back(Now() - t0);
    }
    return Median(times);
}

// One line of the report: a figure, its baseline, the ratio and the target
// (the largest ratio allowed; 0 when the line is for information only).
void Report(const std::string& figure, double value, const std::string& unit,
            const std::string& baseline, double baselineValue, double target);
void Section(const std::string& title);
// The targets hold for the full sizes; a quick run prints no verdicts.
void SetTargetsApply(bool apply);
void Note(const std::string& text);

// A generated document: lines of words of 0 to 64 units (33 on average with
// the newline), some indented with tabs, a few ending in spaces, newline
// terminated. Deterministic for a seed.
std::wstring MakeDocument(size_t units, unsigned seed);

// Bytes of private memory that the process has committed.
double PrivateBytes();

} // namespace Bench
} // namespace Inkwell
