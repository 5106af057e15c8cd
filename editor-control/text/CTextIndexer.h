// CTextIndexer: the pass that builds a CText from a caller's buffer. It
// copies the units into the new stored buffer, drops every run of spaces
// directly before a newline, checks the surrogate pairs, and writes the line
// index (unit offset and character index of the line after each newline) as
// it goes.
//
// The line arrays are sized from an estimate; when they fill up, Run stops
// with kFull and the owner gives it larger arrays (holding the entries so far)
// to go on with.
//
// Blocks of sixteen units are handled with SSE2 where the processor has it:
// a block without surrogates and without spaces before a newline (nearly all
// of them) records up to two newlines without a branch that depends on the
// data; any other block goes one unit at a time.
#pragma once

namespace Inkwell {

class CTextIndexer {
public:
    enum EResult { kDone, kFull, kInvalid };

    // src must be empty or end with a newline; dst must hold units units.
    CTextIndexer(const wchar_t* src, int units, wchar_t* dst);

    // Goes on copying. Entry 0 of the arrays is left alone, entries 1 to
    // Lines() receive the lines found; an entry after them may be written
    // with a value of no meaning. Stops with kFull when fewer than three
    // entries are left after the last line found; kInvalid on broken UTF-16.
    EResult Run(int* lineStarts, int* lineCharStarts, int capacity);

    int Lines() const { return line; }
    int Size() const { return static_cast<int>(d - dst); } // units written
    int Pairs() const { return pairs; }
    bool Stripped() const { return stripped; }

private:
    const wchar_t* pos; // next unit to read
    const wchar_t* end;
    wchar_t* dst;
    wchar_t* d;         // next unit to write
    wchar_t* lineStart; // first unit of the current line in dst
    int* lineStarts;
    int* lineCharStarts;
    int capacity;
    int line;
    int pairs;
    bool stripped;

    void EndLine();
    bool Pair(const wchar_t*& s);
    EResult Plain(const wchar_t* s, const wchar_t* stop, const wchar_t*& next);
    EResult Blocks(const wchar_t* s);
};

} // namespace Inkwell
