#include "editor-control/text/CLineCells.h"

#include "editor-control/text/TextScan.h"

#include <algorithm>
#include <cstdint>

namespace Inkwell {

namespace {

// The cell after a tab that starts at cell.
inline int TabEnd(int cell) {
    return cell + 4 - cell % 4;
}

// Characters read beyond what a conversion needs, so that the conversions
// around a place read the line once.
const int kReadAhead = 1024;

} // namespace

void CLineCells::FindTabs(const wchar_t* s, int count, int at, std::vector<int>& out) {
    int unit = 0;
    int ip = at;
    for (;;) {
        int i = unit + TextScan::FindUnit(s + unit, count - unit, L'\t');
        if (i >= count)
            return;
        ip += TextScan::CountChars(s + unit, i - unit);
        out.push_back(ip);
        ++ip;
        unit = i + 1;
    }
}

void CLineCells::Reset(const wchar_t* s, int lineUnits, int lineLength) {
    source = s;
    units = lineUnits;
    length = lineLength;
    tabs.clear();
    ends.clear();
    read = 0;
    if (units != length) {
        // Surrogate pairs: characters are not units, so the line is read at
        // once.
        FindTabs(s, units, 0, tabs);
        ends.resize(tabs.size());
        Recount(0, tabs.size());
        read = length;
    }
}

void CLineCells::ReadTo(int chars) {
    if (chars <= read || read >= length)
        return;
    // Only a line without surrogate pairs is read in parts: a character is
    // a unit.
    const int target = static_cast<int>(std::min<int64_t>(
        length, std::max<int64_t>(static_cast<int64_t>(chars) + kReadAhead, 2 * int64_t{read})));
    const size_t first = tabs.size();
    for (int i = read + TextScan::FindUnit(source + read, target - read, L'\t'); i < target;
         i += 1 + TextScan::FindUnit(source + i + 1, target - i - 1, L'\t'))
        tabs.push_back(i);
    ends.resize(tabs.size());
    Recount(first, tabs.size());
    read = target;
}

bool CLineCells::Replace(int from, int to, int newLength, int newUnits, const wchar_t* inserted,
                         int count, int at) {
    const int delta = newLength - length;
    if (from >= read && read < length) {
        // Beyond what was read: nothing read changes, unless the spaces
        // before a removed end of the line went with it.
        length = newLength;
        units = newUnits;
        read = std::min(read, length);
        return units == length || read == length;
    }
    // The tabs read in the replaced characters give way to those inserted;
    // the tabs after them keep their old cells for Recount.
    const size_t first = std::lower_bound(tabs.begin(), tabs.end(), from) - tabs.begin();
    const size_t last =
        std::lower_bound(tabs.begin() + first, tabs.end(), std::min(to, read)) - tabs.begin();
    scratch.clear();
    if (count > 0)
        FindTabs(inserted, count, at, scratch);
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
    // What was read moves with the change; a change over the end of what was
    // read has been read up to the end of its inserted characters.
    read = to <= read ? read + delta : to + delta;
    length = newLength;
    units = newUnits;
    Recount(first, shifted);
    return units == length || read == length;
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

int CLineCells::KnownCellOf(int ip) const {
    const size_t k = std::lower_bound(tabs.begin(), tabs.end(), ip) - tabs.begin();
    if (k == 0)
        return ip;
    return ends[k - 1] + (ip - tabs[k - 1] - 1);
}

int CLineCells::CellOf(int ip) {
    ReadTo(std::min(ip, length));
    return KnownCellOf(ip);
}

int CLineCells::StartOf(size_t k) const {
    return k == 0 ? tabs[0] : ends[k - 1] + (tabs[k] - tabs[k - 1] - 1);
}

CLineCells::SChar CLineCells::CharAt(int cell) {
    // A character at insert point ip starts at cell ip or later: reading
    // cell + 1 characters reads the one that covers cell.
    ReadTo(static_cast<int>(std::min<int64_t>(static_cast<int64_t>(cell) + 1, length)));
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
