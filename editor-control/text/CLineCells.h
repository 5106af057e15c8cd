// CLineCells: the cells of one line, known from where its tabs are, so that
// insert points and cells convert without walking the line from its start.
//
// Every character takes one cell except a tab, which advances to the next
// multiple of 4; beyond the line's end (virtual space) each cell is one
// insert point. A line without tabs therefore converts as cell = insert
// point, and a line with tabs in a binary search over them. A change of the
// line updates the tabs from the change on: the cost is that of the tabs
// after the change (none on most lines), not of the line's length.
#pragma once

#include <cstddef>
#include <vector>

namespace Inkwell {

class CLineCells {
public:
    // Reads a line: units UTF-16 units holding length characters.
    void Build(const wchar_t* s, int units, int length);
    // Follows a change of the line: its characters [from, to) (both at most
    // the old length) were replaced, and it now has newLength characters.
    // The units of inserted hold the characters from insert point at on
    // (at >= from; any characters from the old end to at are spaces), as far
    // as tabs may have come in.
    void Replace(int from, int to, int newLength, const wchar_t* inserted, int units, int at);

    int Length() const { return length; }
    int Tabs() const { return static_cast<int>(tabs.size()); }
    // The cell of insert point ip (any ip; beyond the end one cell each).
    int CellOf(int ip) const;
    // The cells the line takes.
    int Width() const { return CellOf(length); }

    // The character that covers cell (>= 0): its insert point and the
    // cells [first, first + cells) it takes. Beyond the line's end each cell
    // is one character of virtual space.
    struct SChar {
        int ip;
        int first;
        int cells;
    };
    SChar CharAt(int cell) const;

private:
    std::vector<int> tabs; // insert points of the tabs, ascending
    std::vector<int> ends; // the cell after each tab
    std::vector<int> scratch;
    int length = 0;

    // The first cell of tab k.
    int StartOf(size_t k) const;
    // Recomputes the cells after the tabs from tab k on. The tabs from
    // unchangedFrom on still hold their old cells and lie as far apart as
    // before: where one of them ends where it ended, the rest stay as well.
    void Recount(size_t k, size_t unchangedFrom);
    // Appends to out the insert points of the tabs in units units of s,
    // counting from insert point at.
    static void FindTabs(const wchar_t* s, int units, int at, std::vector<int>& out);
};

} // namespace Inkwell
