/*
 * Checks the rectangle type whose corners are inclusive cells. RectWH builds one from an origin
 * and a size, and the corner constructor sorts each axis. Empty rectangles refuse coordinate reads
 * and conversion, and IncToExc and ToTRect turn the far corner into exclusive right and bottom
 * edges. Offset, Intersects and Intersect run over tables of cases, with each intersection tried
 * in both argument orders. Failures are matched against their exact wide texts.
 */
#include "editor-control/view/frames/CRect.h"

#include "RegionModel.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>

using RectLib::CRect;
using RectLib::RectWH;
using regiontest::Describe;

// The far corner is the origin plus size minus one: {5, 7, 2, 3} gives x1 = 5 + 2 - 1 = 6 and y1 =
// 7 + 3 - 1 = 9; a zero width or height gives an empty rectangle.
TEST(CRect, RectWHBuildsInclusiveCornersAndEmptyForZeroSizes) {
    struct Case {
        int x, y, w, h;
        CRect expected;
    } cases[] = {
        {5, 7, 2, 3, CRect(5, 7, 6, 9)},
        {5, 7, 0, 3, CRect()},
        {5, 7, 3, 0, CRect()},
        {-4, -9, 1, 1, CRect(-4, -9, -4, -9)},
        {0, 0, 80, 1, CRect(0, 0, 79, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.expected));
        const CRect r = RectWH(c.x, c.y, c.w, c.h);
        // Emptiness is compared on its own as well as through the described text.
        EXPECT_EQ(r.IsEmpty(), c.expected.IsEmpty());
        EXPECT_EQ(Describe(r), Describe(c.expected));
    }
}

TEST(CRect, RectWHRejectsNegativeSizesAndCornersBeyondTheRange) {
    const wchar_t* text = L"RectWH() - Invalid rectangle size";
    EXPECT_EQ(WideFailureOf([] { RectWH(5, 7, -1, 3); }), text);
    EXPECT_EQ(WideFailureOf([] { RectWH(5, 7, 3, -1); }), text);
    // The exclusive far edge of the rectangle must still be representable.
    EXPECT_EQ(WideFailureOf([] { RectWH(INT_MAX - 5, 0, 10, 1); }), text);
    // A row at INT_MAX with height 1 would need an exclusive bottom edge of INT_MAX + 1.
    EXPECT_EQ(WideFailureOf([] { RectWH(0, INT_MAX, 1, 1); }), text);
    // Here the exclusive edge is exactly INT_MAX, so the inclusive right edge is INT_MAX - 1.
    EXPECT_EQ(RectWH(INT_MAX - 10, 0, 10, 1), CRect(INT_MAX - 10, 0, INT_MAX - 1, 0));
}

// (9, 2, 3, 8) sorts to x 3..9 and y 2..8, so width = 9 - 3 + 1 = 7 and height = 8 - 2 + 1 = 7; a
// single cell counts as non-empty.
TEST(CRect, CornerConstructorOrdersEachAxisAndIsNeverEmpty) {
    const CRect r(9, 2, 3, 8);
    EXPECT_FALSE(r.IsEmpty());
    EXPECT_EQ(r.GetX0(), 3);
    EXPECT_EQ(r.GetY0(), 2);
    EXPECT_EQ(r.GetX1(), 9);
    EXPECT_EQ(r.GetY1(), 8);
    EXPECT_EQ(r.GetWidth(), 7);
    EXPECT_EQ(r.GetHeight(), 7);
    EXPECT_EQ(CRect(4, 8, 4, 1), CRect(4, 1, 4, 8));
    EXPECT_FALSE(CRect(0, 0, 0, 0).IsEmpty());
}

TEST(CRect, EmptyRectanglesRefuseTheirCoordinates) {
    const CRect empty;
    EXPECT_TRUE(empty.IsEmpty());
    // The bool argument picks an empty or a non-empty rectangle; the non-empty one reads X1 as 0.
    EXPECT_TRUE(CRect(true).IsEmpty());
    EXPECT_FALSE(CRect(false).IsEmpty());
    EXPECT_EQ(CRect(false).GetX1(), 0);
    EXPECT_EQ(WideFailureOf([&] { empty.GetX0(); }), L"CRect::GetX0() - Rect is empty");
    EXPECT_EQ(WideFailureOf([&] { empty.GetY0(); }), L"CRect::GetY0() - Rect is empty");
    EXPECT_EQ(WideFailureOf([&] { empty.GetX1(); }), L"CRect::GetX1() - Rect is empty");
    EXPECT_EQ(WideFailureOf([&] { empty.GetY1(); }), L"CRect::GetY1() - Rect is empty");
    EXPECT_EQ(WideFailureOf([&] { empty.IncToExc(); }),
              L"CRect::IncToExc() - Can't convert empty rect");
}

TEST(CRect, IncToExcAndToTRectGiveExclusiveRightAndBottom) {
    const CRect r(2, 3, 5, 9);
    // Only the right and bottom edges gain one: (2, 3, 5, 9) becomes (2, 3, 6, 10).
    EXPECT_EQ(Describe(r.IncToExc()), "(2, 3, 6, 10)");
    // ToTRect writes into a structure's Left, Top, Right and Bottom members, and a local struct
    // with just those fields receives them.
    struct FakeTRect {
        int Left, Top, Right, Bottom;
    } t{};
    r.ToTRect(t);
    EXPECT_EQ(t.Left, 2);
    EXPECT_EQ(t.Top, 3);
    EXPECT_EQ(t.Right, 6);
    EXPECT_EQ(t.Bottom, 10);
}

TEST(CRect, OffsetMovesAndKeepsEmptyEmpty) {
    // (1, 2, 3, 4) offset by (-5, 10) gives (-4, 12, -2, 14).
    EXPECT_EQ(CRect(1, 2, 3, 4).Offset(-5, 10), CRect(-4, 12, -2, 14));
    EXPECT_TRUE(CRect().Offset(3, 3).IsEmpty());
}

// Corners are inclusive, so (0, 0, 9, 9) and (9, 9, 9, 9) share cell (9, 9), while columns 4 and 5
// only touch and share none.
TEST(CRect, IntersectionNeedsASharedCell) {
    struct Case {
        CRect a, b;
        bool intersects;
        CRect common;
    } cases[] = {
        {CRect(0, 0, 9, 9), CRect(5, 5, 15, 15), true, CRect(5, 5, 9, 9)},
        {CRect(0, 0, 9, 9), CRect(9, 9, 9, 9), true, CRect(9, 9, 9, 9)},
        {CRect(0, 0, 9, 0), CRect(0, 1, 9, 1), false, CRect()}, // one row above the other
        {CRect(0, 0, 4, 9), CRect(5, 0, 9, 9), false, CRect()}, // side by side
        {CRect(-5, -5, -1, -1), CRect(-3, -8, 4, -4), true, CRect(-3, -5, -1, -4)},
        {CRect(), CRect(0, 0, 9, 9), false, CRect()},
        {CRect(0, 0, 9, 9), CRect(), false, CRect()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.a) + " & " + Describe(c.b));
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
        // Intersects must give the same answer in either order.
        EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
        // out starts as a sentinel so the test can tell whether Intersect wrote it.
        CRect out(100, 100, 200, 200);
        EXPECT_EQ(c.a.Intersect(c.b, out), c.intersects);
        // Without an intersection the output is left alone.
        EXPECT_EQ(out, c.intersects ? c.common : CRect(100, 100, 200, 200));
    }
}
