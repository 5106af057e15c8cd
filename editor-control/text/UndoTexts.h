// The texts of undo changes as the merge of changes splices them: where a
// relative location falls in a text, the canonical writer of removed texts,
// and a text that grows at both ends in place, in which the last change of a
// record keeps its texts while further changes merge at its front or end.
#pragma once

#include "base/TString.h"
#include "editor-control/text/CTextLocation.h"

#include <cstddef>
#include <string>

namespace Inkwell {
namespace UndoTexts {

// Where a relative location (columns from the text's start on its first
// line, from the line start on the others) falls in a text: the unit offset
// of the character at it (or of the newline / end when it lies beyond its
// line's end) and the number of virtual cells beyond that line's end.
struct SPlace {
    size_t unit;
    int gap;
};

// Throws tlib::TException "CUndoDiff::<method>() - Invalid range" for a
// negative location or one on a line the text does not have.
SPlace Locate(const wchar_t* s, size_t n, CTextLocation loc, const wchar_t* method);
// Characters in s[from, to) as Locate counts them (a pair once); n is the
// text's length.
int CharsOf(const wchar_t* s, size_t n, size_t from, size_t to);

// A text that grows at either end; what it holds stays where it is in
// between, and the room at both ends grows geometrically, so a run of
// additions costs their own length.
class CGrowText {
public:
    size_t Size() const { return buf.size() - front; }
    bool Empty() const { return buf.size() == front; }
    const wchar_t* Data() const { return buf.data() + front; }
    wchar_t operator[](size_t i) const { return buf[front + i]; }

    void Assign(const wchar_t* s, size_t n);
    void Append(const wchar_t* s, size_t n) { buf.append(s, n); }
    void Append(size_t n, wchar_t c) { buf.append(n, c); }
    void Prepend(const wchar_t* s, size_t n);
    void Prepend(size_t n, wchar_t c);
    void DropFront(size_t n) { front += n; } // n <= Size()
    void Truncate(size_t n) { buf.resize(front + n); }
    // Empty, its memory given back.
    void Release();
    tlib::TString ToString() const;

private:
    wchar_t* MakeRoomAtFront(size_t n);

    std::wstring buf;
    size_t front = 0; // units before the text
};

// Writes a removed text so that no line ends with spaces: a run of spaces is
// held back until a character other than a newline follows (or the text
// ends) and dropped before a newline. What is written and the spaces held
// back may be kept outside the writer, so that writing goes on later.
class CCanonicalWriter {
public:
    CCanonicalWriter() : out(ownOut), pending(ownPending) {}
    CCanonicalWriter(CGrowText& out, size_t& pending) : out(out), pending(pending) {}
    CCanonicalWriter(const CCanonicalWriter&) = delete;
    CCanonicalWriter& operator=(const CCanonicalWriter&) = delete;

    void Put(wchar_t c);
    void Put(const wchar_t* s, size_t n);
    void AddPending(size_t n) { pending += n; }
    // The text written, with the spaces held back.
    tlib::TString Finish();

private:
    void Flush();

    CGrowText ownOut;
    size_t ownPending = 0;
    CGrowText& out;
    size_t& pending;
};

// With out and pending the state of a writer that has written a text R,
// makes them the state of one that has written p[0, n), then gap spaces,
// then R.
void PrependCanonical(CGrowText& out, size_t& pending, const wchar_t* p, size_t n, int gap);

} // namespace UndoTexts
} // namespace Inkwell
