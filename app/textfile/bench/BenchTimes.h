// The clock and the run statistics shared by filebench's parts.
#pragma once

#include "base/WinApi.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace filebench {

inline double Now() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

// The times of one figure over its runs.
struct STimes {
    std::vector<double> runs;

    void Add(double seconds) { runs.push_back(seconds); }
    double Sorted(size_t i) const {
        std::vector<double> t = runs;
        std::sort(t.begin(), t.end());
        return t[i];
    }
    double Min() const { return Sorted(0); }
    double Median() const { return Sorted(runs.size() / 2); }
    double Max() const { return Sorted(runs.size() - 1); }
};

} // namespace filebench
