// CRect: an integer rectangle with inclusive corners and an explicit empty
// state. The same type serves pixels of window areas and cells and lines of
// the text.
//
// A non-empty rectangle always has x0 <= x1 and y0 <= y1; an empty one has
// all coordinates 0, and its getters throw. Coordinates are meant to stay
// well inside the 32-bit range: the region code works with the exclusive
// edge x1 + 1, so a rectangle may not reach INT_MAX.
#pragma once

namespace RectLib {

class CRect {
public:
    // The empty rectangle.
    CRect() : x0(0), y0(0), x1(0), y1(0), empty(true) {}
    // All coordinates 0, empty as given.
    explicit CRect(bool empty) : x0(0), y0(0), x1(0), y1(0), empty(empty) {}
    // From two corners, each axis ordered; never empty.
    CRect(int x0, int y0, int x1, int y1);

    bool IsEmpty() const { return empty; }
    int GetX0() const;
    int GetY0() const;
    int GetX1() const;
    int GetY1() const;
    // x1 - x0 + 1 and y1 - y0 + 1; meaningful for non-empty rectangles only.
    int GetWidth() const { return x1 - x0 + 1; }
    int GetHeight() const { return y1 - y0 + 1; }

    // (x0, y0, x1 + 1, y1 + 1): right and bottom exclusive, as the platform's
    // and the framework's rectangle calls take them. Throws on an empty one.
    CRect IncToExc() const;
    // Copies IncToExc()'s four values into a framework rectangle (any type
    // with Left, Top, Right and Bottom fields).
    template <class TRectType> void ToTRect(TRectType& out) const {
        CRect r = IncToExc();
        out.Left = r.x0;
        out.Top = r.y0;
        out.Right = r.x1;
        out.Bottom = r.y1;
    }

    // This rectangle moved by (dx, dy); an empty one stays empty.
    CRect Offset(int dx, int dy) const;
    // Both non-empty and sharing at least one cell.
    bool Intersects(const CRect& other) const;
    // When they intersect, out becomes the common part and the answer is
    // true; otherwise out is left untouched.
    bool Intersect(const CRect& other, CRect& out) const;

    // Equal when both are empty, or both hold the same corners.
    bool operator==(const CRect& other) const;
    bool operator!=(const CRect& other) const { return !(*this == other); }

    // Read directly by the region code, which never sees empty rectangles.
    int x0;
    int y0;
    int x1;
    int y1;
    bool empty;
};

// The rectangle of width x height cells from (x, y). Throws "RectWH() -
// Invalid rectangle size" for a negative size (and for one whose far corner
// would leave the 32-bit range); a zero size gives the empty rectangle.
CRect RectWH(int x, int y, int width, int height);

} // namespace RectLib
