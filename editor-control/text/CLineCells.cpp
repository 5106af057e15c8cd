#include "editor-control/text/CLineCells.h"

#include "editor-control/text/TextScan.h"

#include <algorithm>

namespace Inkwell {

namespace {

// The cell after a tab that starts at cell.
inline int TabEnd(int cell) {
    return cell + 4 - cell % 4;
}

} // namespace

void CLineCells::FindTabs(const wchar_t* s, int units, int at, std::vector<int>& out) {
    int unit = 0;
    int ip = at;
    for (;;) {
        int i = unit + TextScan::FindUnit(s + unit, units - unit, L'\t');
        if (i >= units)
            return;
        ip += TextScan::CountChars(s + unit, i - unit);
        out.push_back(ip);
        ++ip;
        unit = i + 1;
    }
}

void CLineCells::Build(const wchar_t* s, int units, int lineLength) {
    tabs.clear();
    length = lineLength;
    if (units == lineLength) {
        // No surrogate pairs: a tab's insert point is its unit offset.
        for (int i = TextScan::FindUnit(s, units, L'\t'); i < units;
             i += 1 + TextScan::FindUnit(s + i + 1, units - i - 1, L'\t'))
            tabs.push_back(i);
    } else {
        FindTabs(s, units, 0, tabs);
    }
    ends.resize(tabs.size());
    Recount(0, tabs.size());
}

void CLineCells::Replace(int from, int to, int newLength, const wchar_t* inserted, int units,
                         int at) {
    const int delta = newLength - length;
    const size_t first = std::lower_bound(tabs.begin(), tabs.end(), from) - tabs.begin();
    const size_t last = std::lower_bound(tabs.begin() + first, tabs.end(), to) - tabs.begin();
    scratch.clear();
    if (units > 0)
        FindTabs(inserted, units, at, scratch);
    // The tabs of the replaced characters give way to those inserted; the
    // cells after each keep their old values for the tabs after the change.
    const size_t added = scratch.size();
    if (added != last - first) {
        tabs.erase(tabs.begin() + first, tabs.begin() + last);
        ends.erase(ends.begin() + first, ends.begin() + last);
        tabs.insert(tabs.begin() + first, scratch.begin(), scratch.end());
        ends.insert(ends.begin() + first, added, 0);
    } else {
        std::copy(scratch.begin(), scratch.end(), tabs.begin() + first);
    }
    const size_t shifted = first + added;
    const int after = static_cast<int>(tabs.size() - shifted);
    if (delta != 0 && after > 0)
        TextScan::MoveAndAdd(tabs.data() + shifted, tabs.data() + shifted, after, delta);
    length = newLength;
    Recount(first, shifted);
}

void CLineCells::Recount(size_t k, size_t unchangedFrom) {
    int cell = k == 0 ? 0 : ends[k - 1];
    int prev = k == 0 ? -1 : tabs[k - 1];
    for (; k < tabs.size(); ++k) {
        const int end = TabEnd(cell + (tabs[k] - prev - 1));
        if (k >= unchangedFrom && ends[k] == end)
            return;
        ends[k] = end;
        cell = end;
        prev = tabs[k];
    }
}

int CLineCells::CellOf(int ip) const {
    const size_t k = std::lower_bound(tabs.begin(), tabs.end(), ip) - tabs.begin();
    if (k == 0)
        return ip;
    return ends[k - 1] + (ip - tabs[k - 1] - 1);
}

int CLineCells::StartOf(size_t k) const {
    return k == 0 ? tabs[0] : ends[k - 1] + (tabs[k] - tabs[k - 1] - 1);
}

CLineCells::SChar CLineCells::CharAt(int cell) const {
    // The tabs that start at or before cell.
    size_t lo = 0, hi = tabs.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (StartOf(mid) <= cell)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return SChar{cell, cell, 1};
    const size_t k = lo - 1;
    if (cell < ends[k]) {
        const int start = StartOf(k);
        return SChar{tabs[k], start, ends[k] - start};
    }
    return SChar{tabs[k] + 1 + (cell - ends[k]), cell, 1};
}

} // namespace Inkwell
