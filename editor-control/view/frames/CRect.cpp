/*
 * Orders each axis of a rectangle's corners, guards the getters and the exclusive-edge conversion
 * against the empty state, and offsets, intersects and compares rectangles; RectWH turns a
 * position and size into inclusive corners, rejecting sizes whose far corner would pass the 32-bit
 * range.
 */
#include "editor-control/view/frames/CRect.h"

#include "base/TException.h"

#include <climits>

namespace RectLib {

// Each axis is swapped separately, so CRect(5, 2, 1, 7) covers x 1..5 and y 2..7.
CRect::CRect(int ax0, int ay0, int ax1, int ay1) : empty(false) {
    x0 = ax0 < ax1 ? ax0 : ax1;
    x1 = ax0 < ax1 ? ax1 : ax0;
    y0 = ay0 < ay1 ? ay0 : ay1;
    y1 = ay0 < ay1 ? ay1 : ay0;
}

int CRect::GetX0() const {
    if (empty)
        throw tlib::TException(L"CRect::GetX0() - Rect is empty");
    return x0;
}

int CRect::GetY0() const {
    if (empty)
        throw tlib::TException(L"CRect::GetY0() - Rect is empty");
    return y0;
}

int CRect::GetX1() const {
    if (empty)
        throw tlib::TException(L"CRect::GetX1() - Rect is empty");
    return x1;
}

int CRect::GetY1() const {
    if (empty)
        throw tlib::TException(L"CRect::GetY1() - Rect is empty");
    return y1;
}

CRect CRect::IncToExc() const {
    if (empty)
        throw tlib::TException(L"CRect::IncToExc() - Can't convert empty rect");
    CRect r;
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1 + 1;
    r.y1 = y1 + 1;
    r.empty = false;
    return r;
}

CRect CRect::Offset(int dx, int dy) const {
    if (empty)
        return *this;
    CRect r = *this;
    r.x0 += dx;
    r.x1 += dx;
    r.y0 += dy;
    r.y1 += dy;
    return r;
}

bool CRect::Intersects(const CRect& other) const {
    if (empty || other.empty)
        return false;
    // With inclusive edges, ranges that touch at one coordinate share it: x 0..3 and 3..6
    // intersect at column 3.
    return x1 >= other.x0 && x0 <= other.x1 && y1 >= other.y0 && y0 <= other.y1;
}

bool CRect::Intersect(const CRect& other, CRect& out) const {
    if (!Intersects(other))
        return false;
    // The larger near corners and the smaller far corners give the common part, which is non-empty
    // because Intersects held.
    out.x0 = x0 > other.x0 ? x0 : other.x0;
    out.y0 = y0 > other.y0 ? y0 : other.y0;
    out.x1 = x1 < other.x1 ? x1 : other.x1;
    out.y1 = y1 < other.y1 ? y1 : other.y1;
    out.empty = false;
    return true;
}

bool CRect::operator==(const CRect& other) const {
    // Two empty rectangles are equal whatever their coordinates, and an empty one never equals a
    // non-empty one.
    if (empty || other.empty)
        return empty == other.empty;
    return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
}

CRect RectWH(int x, int y, int width, int height) {
    if (width < 0 || height < 0)
        throw tlib::TException(L"RectWH() - Invalid rectangle size");
    if (width == 0 || height == 0)
        return CRect();
    // The far corner must stay representable, with room for the exclusive
    // edge one beyond it.
    if (x > INT_MAX - width || y > INT_MAX - height)
        throw tlib::TException(L"RectWH() - Invalid rectangle size");
    // The far corner is inclusive: RectWH(2, 3, 4, 1) covers x 2..5 and y 3..3.
    return CRect(x, y, x + width - 1, y + height - 1);
}

} // namespace RectLib
