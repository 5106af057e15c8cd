// A position in the text: x is the insert point (a character index within
// the line, 0 before the first character; it may lie beyond the line's end,
// in virtual space) and y the line index. Locations are ordered by line,
// then by insert point. Characters are code points: a surrogate pair counts
// as one.
#pragma once

namespace Inkwell {

struct CTextLocation {
    int x;
    int y;

    // A default location is assigned before use.
    CTextLocation() : x(0), y(0) {}
    CTextLocation(int x, int y) : x(x), y(y) {}

    bool operator==(const CTextLocation& o) const { return y == o.y && x == o.x; }
    bool operator!=(const CTextLocation& o) const { return !(*this == o); }
    bool operator<(const CTextLocation& o) const { return y < o.y || (y == o.y && x < o.x); }
    bool operator>(const CTextLocation& o) const { return o < *this; }
    bool operator<=(const CTextLocation& o) const { return !(o < *this); }
    bool operator>=(const CTextLocation& o) const { return !(*this < o); }
};

} // namespace Inkwell
