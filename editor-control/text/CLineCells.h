// CLineCells: the cells of one line, known from where its tabs are, so that
// insert points and cells convert without walking the line from its start.
//
// Every character takes one cell except a tab, which advances to the next
// multiple of 4; beyond the line's end (virtual space) each cell is one
// insert point. A line without tabs therefore converts as cell = insert
// point, and a line with tabs in a binary search over them.
//
// A line without surrogate pairs is read only as far as the conversions have
// gone (a cursor near the start of a long line never reads the rest); other
// lines are read at once. A change of the line updates the tabs from the
// change on: it costs the tabs after the change (none on most lines), not the
// line's length.
#pragma once

#include <cstddef>
#include <vector>

namespace Inkwell {

class CLineCells {
public:
    // Starts on a line: units UTF-16 units holding length characters, at s.
    void Reset(const wchar_t* s, int units, int length);
    // Where the line's units are now: they move with edits of the text, so
    // the owner sets them before each use.
    void SetSource(const wchar_t* s) { source = s; }
    // Follows a change of the line: its characters [from, to) (both at most
    // the old length) were replaced, and it now has newLength characters in
    // newUnits units. The units of inserted hold the characters from insert
    // point at on (at >= from; any characters from the old end to at are
    // spaces), as far as tabs may have come in. False when the line must be
    // read again (it got surrogate pairs while not yet read to its end).
    bool Replace(int from, int to, int newLength, int newUnits, const wchar_t* inserted, int units,
                 int at);

    int Length() const { return length; }
    // The cell of insert point ip (any ip; beyond the end one cell each).
    int CellOf(int ip);
    // The cells the line takes.
    int Width() { return CellOf(length); }

    // The character that covers cell (>= 0): its insert point and the
    // cells [first, first + cells) it takes. Beyond the line's end each cell
    // is one character of virtual space.
    struct SChar {
        int ip;
        int first;
        int cells;
    };
    SChar CharAt(int cell);

private:
    const wchar_t* source = nullptr;
    std::vector<int> tabs; // insert points of the tabs read, ascending
    std::vector<int> ends; // the cell after each of them
    std::vector<int> scratch;
    int length = 0;
    int units = 0;
    // Characters read from the start: every tab before this is in tabs.
    // Only a line without surrogate pairs stops short of its length.
    int read = 0;

    // Reads on until at least chars characters are read (or the line is).
    void ReadTo(int chars);
    // The cell of insert point ip <= read.
    int KnownCellOf(int ip) const;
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
