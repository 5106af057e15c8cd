/*
 * Checks CRectArea, a region kept as horizontal bands of spans with a rectangle list built on
 * demand, against CCellGrid, a cell-by-cell model of the same region. Random tests apply the same
 * rectangles or set operations to both, then ExpectRegion compares the bands, covered cells,
 * rectangle decomposition and emptiness. Other random tests keep copies and later check that
 * changes to the source never reached them. Fixed cases pin the band layout, the order and merging
 * of the decomposed rectangles, copy and move behaviour, the report of a corrupt band list, and
 * the refusal of coordinates at the end of the int range.
 */
#include "editor-control/view/frames/CRectArea.h"

#include "RegionModel.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <vector>

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::CRectNode;
using namespace regiontest;

namespace {

// Draws from [lo, hi] inclusive by reducing rng() modulo the span size; Rand(rng, 1, 12) has span
// 12 and yields 1 to 12.
int Rand(std::mt19937& rng, int lo, int hi) {
    return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1));
}

// A rectangle in [-20, 32) on both axes; often one that touches the
// previous one along a side, or continues it with the same extent.
CRect RandomRect(std::mt19937& rng, const CRect& previous) {
    const int w = Rand(rng, 1, 12);
    const int h = Rand(rng, 1, 12);
    // One call in three, when there is a previous rectangle, continues from it so that touching
    // sides and equal extents, the cases where bands merge or split, come up often.
    if (!previous.IsEmpty() && Rand(rng, 0, 2) == 0) {
        const CRect& p = previous;
        switch (Rand(rng, 0, 3)) {
        case 0: // below, same columns
            // CRect takes inclusive corners (x0, y0, x1, y1): with p on rows 0 to 4 and h = 3 this
            // gives rows 5 to 7.
            return CRect(p.x0, p.y1 + 1, p.x1, p.y1 + h);
        case 1: // to the right, overlapping rows
            // When the row offset exceeds h - 1 the rectangle is empty (rows 3 to 1 for offset 3
            // and h = 1); both region and model must then stay unchanged.
            return CRect(p.x1 + 1, p.y0 + Rand(rng, -3, 3), p.x1 + w, p.y0 + h);
        case 2: // above
            return CRect(p.x0 + Rand(rng, -2, 2), p.y0 - h, p.x1, p.y0 - 1);
        default: // to the left
            return CRect(p.x0 - w, p.y0, p.x0 - 1, p.y1);
        }
    }
    // The corner lies in [-20, 19] and w, h are at most 12, so a fresh rectangle ends by 30.
    const int x = Rand(rng, -20, 19);
    const int y = Rand(rng, -20, 19);
    return CRect(x, y, x + w - 1, y + h - 1);
}

// Keeps a random region inside the model grid.
CRect Clamp(const CRect& r) {
    // Neighbour rectangles can drift beyond the fresh range, so each corner is pinned to [-40,
    // 40]; one at x -45 to -41 becomes the single column -40. Region and model receive the same
    // clamped rectangle.
    auto clamp = [](int v) { return v < -40 ? -40 : v > 40 ? 40 : v; };
    return CRect(clamp(r.x0), clamp(r.y0), clamp(r.x1), clamp(r.y1));
}

// A region and its model, built from a few random additions and removals.
struct SRegion {
    // The region under test and its model, always changed together.
    CRectArea area;
    CCellGrid cells;
};

// Zero to six steps, so the region may be empty; three steps in four add (Rand(0, 3) != 0), the
// rest remove.
SRegion RandomRegion(std::mt19937& rng) {
    SRegion r;
    CRect previous;
    const int steps = Rand(rng, 0, 6);
    for (int i = 0; i < steps; ++i) {
        const CRect rect = Clamp(RandomRect(rng, previous));
        previous = rect;
        const bool add = Rand(rng, 0, 3) != 0;
        if (add)
            r.area.AddRect(rect);
        else
            r.area.RemoveRect(rect);
        r.cells.Fill(rect, add);
    }
    return r;
}

// The region covers exactly the model's cells, and its bands and rectangle
// list are sound.
void ExpectRegion(const CRectArea& area, const CCellGrid& cells) {
    // Each helper answers an empty string when it finds nothing wrong, so a failure prints what
    // differed.
    EXPECT_EQ(BandProblem(area), "");
    EXPECT_EQ(CellsOfBands(area).Difference(cells), "");
    EXPECT_EQ(DecompositionProblem(area), "");
    // Emptiness is checked on its own, against whether the model covers any cell.
    EXPECT_EQ(area.IsEmpty(), !cells.Any());
}

// What a region looked like at some moment.
struct SSnapshot {
    // A copy of the region together with its bands, rectangle list and model at copy time,
    // compared again after the run.
    CRectArea area;
    std::vector<SBand> bands;
    std::vector<CRect> rects;
    CCellGrid cells;
};

} // namespace

TEST(CRectArea, RandomEditsMatchTheCellModelAndCopiesStayIndependent) {
    // 200 seeds of 40 steps each; a seed stops early once a check has failed.
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CRectArea area;
        CCellGrid cells;
        CRect previous;
        std::vector<SSnapshot> kept;
        for (int step = 0; step < 40 && !HasFailure(); ++step) {
            // 0 to 54 adds (55 percent), 55 to 92 removes (38 percent), 93 to 99 clears.
            const int what = Rand(rng, 0, 99);
            const CRect rect = Clamp(RandomRect(rng, previous));
            previous = rect;
            if (what < 55) {
                area.AddRect(rect);
                cells.Fill(rect, true);
            } else if (what < 93) {
                area.RemoveRect(rect);
                cells.Fill(rect, false);
            } else {
                area.Clear();
                cells = CCellGrid();
            }
            ExpectRegion(area, cells);
            // Now and then keep a copy; later changes of area must not reach
            // it, nor the rectangle list it had handed out. Half of the
            // copies are made while the list is up to date (shared), half
            // while it is stale.
            if (Rand(rng, 0, 9) == 0) {
                if (Rand(rng, 0, 1) == 0) {
                    // The cell at (-50, -50) lies outside the clamp range, so no random rectangle
                    // ever removes it; adding it changes the region just before the copy, which is
                    // then taken while the rectangle list is stale.
                    area.AddRect(CRect(-50, -50, -50, -50));
                    cells.Set(-50, -50, true);
                }
                // The copy's list is read only after copying, so a stale list is rebuilt in the
                // copy and must not reach area.
                SSnapshot s{area, BandsOf(area), {}, cells};
                s.rects = ToVector(s.area.GetRectList1());
                kept.push_back(s);
            }
        }
        // Every kept copy must still show exactly what it held when taken.
        for (SSnapshot& s : kept) {
            EXPECT_EQ(BandsOf(s.area) == s.bands, true);
            EXPECT_EQ(ToVector(s.area.GetRectList1()), s.rects);
            EXPECT_EQ(CellsOfBands(s.area).Difference(s.cells), "");
        }
    }
}

TEST(CRectArea, SetOperationsMatchTheCellModel) {
    // For each of 300 seeds two random regions are built and the model results of intersection,
    // union and difference are computed cell by cell over the clamp range [-40, 40].
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const SRegion a = RandomRegion(rng);
        const SRegion b = RandomRegion(rng);
        CCellGrid both, either, only;
        bool share = false;
        for (int y = -40; y <= 40; ++y)
            for (int x = -40; x <= 40; ++x) {
                const bool inA = a.cells.Get(x, y);
                const bool inB = b.cells.Get(x, y);
                both.Set(x, y, inA && inB);
                either.Set(x, y, inA || inB);
                only.Set(x, y, inA && !inB);
                // share records whether any cell lies in both regions; Intersects must agree in
                // both argument orders.
                share = share || (inA && inB);
            }
        {
            SCOPED_TRACE("intersection");
            ExpectRegion(CRectArea::Intersection(a.area, b.area), both);
        }
        {
            SCOPED_TRACE("union");
            ExpectRegion(CRectArea::Union(a.area, b.area), either);
        }
        {
            SCOPED_TRACE("difference");
            ExpectRegion(CRectArea::Difference(a.area, b.area), only);
        }
        EXPECT_EQ(CRectArea::Intersects(a.area, b.area), share);
        EXPECT_EQ(CRectArea::Intersects(b.area, a.area), share);

        // The shift is in [-20, 20] on each axis and the model moves every covered cell by it.
        const int dx = Rand(rng, -20, 20);
        const int dy = Rand(rng, -20, 20);
        CCellGrid moved;
        for (int y = -40; y <= 40; ++y)
            for (int x = -40; x <= 40; ++x)
                if (a.cells.Get(x, y))
                    moved.Set(x + dx, y + dy, true);
        {
            SCOPED_TRACE("offset");
            ExpectRegion(CRectArea::Offset(a.area, dx, dy), moved);
        }
        // The operands are values: nothing above changed them.
        ExpectRegion(a.area, a.cells);
        ExpectRegion(b.area, b.cells);
        // Stops after the first failing seed to keep the output short.
        if (HasFailure())
            break;
    }
}

namespace {

// Applies op cell by cell over the whole grid [Min, Max) on both axes.
template <class Op> CCellGrid Combine(const CCellGrid& a, const CCellGrid& b, Op op) {
    CCellGrid out;
    for (int y = CCellGrid::Min; y < CCellGrid::Max; ++y)
        for (int x = CCellGrid::Min; x < CCellGrid::Max; ++x)
            out.Set(x, y, op(a.Get(x, y), b.Get(x, y)));
    return out;
}

// Whether every covered cell stays inside [-50, 50] when moved by (dx, dy).
bool CanMove(const CCellGrid& cells, int dx, int dy) {
    for (int y = CCellGrid::Min; y < CCellGrid::Max; ++y)
        for (int x = CCellGrid::Min; x < CCellGrid::Max; ++x)
            if (cells.Get(x, y) && (x + dx < -50 || x + dx > 50 || y + dy < -50 || y + dy > 50))
                return false;
    return true;
}

} // namespace

TEST(CRectArea, RandomSequencesOfSetOperationsMatchTheCellModel) {
    // One region evolves through 25 mixed operations per seed, each step against a newly drawn
    // other region, so errors can build on earlier results.
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        CRectArea area;
        CCellGrid cells;
        CRect previous;
        for (int step = 0; step < 25 && !HasFailure(); ++step) {
            SCOPED_TRACE(step);
            const CRect rect = Clamp(RandomRect(rng, previous));
            previous = rect;
            const SRegion other = RandomRegion(rng);
            switch (Rand(rng, 0, 6)) {
            case 0:
                area.AddRect(rect);
                cells.Fill(rect, true);
                break;
            case 1:
                area.RemoveRect(rect);
                cells.Fill(rect, false);
                break;
            case 2:
                area = CRectArea::Union(area, other.area);
                cells = Combine(cells, other.cells, [](bool a, bool b) { return a || b; });
                break;
            case 3:
                area = CRectArea::Intersection(area, other.area);
                cells = Combine(cells, other.cells, [](bool a, bool b) { return a && b; });
                break;
            case 4:
                area = CRectArea::Difference(area, other.area);
                cells = Combine(cells, other.cells, [](bool a, bool b) { return a && !b; });
                break;
            case 5:
                // Here the region is the subtracted operand; in the lambda a is the region's cell
                // and b the other's.
                area = CRectArea::Difference(other.area, area);
                cells = Combine(cells, other.cells, [](bool a, bool b) { return b && !a; });
                break;
            default: {
                const int dx = Rand(rng, -6, 6);
                const int dy = Rand(rng, -6, 6);
                // A shift that would leave [-50, 50] changes neither region nor model.
                if (!CanMove(cells, dx, dy))
                    break;
                area = CRectArea::Offset(area, dx, dy);
                CCellGrid moved;
                for (int y = -50; y <= 50; ++y)
                    for (int x = -50; x <= 50; ++x)
                        if (cells.Get(x, y))
                            moved.Set(x + dx, y + dy, true);
                cells = moved;
                break;
            }
            }
            ExpectRegion(area, cells);
            // Intersects is checked against whether the two models share a cell.
            EXPECT_EQ(CRectArea::Intersects(area, other.area),
                      Combine(cells, other.cells, [](bool a, bool b) { return a && b; }).Any());
        }
    }
}

// Spans at columns 0 to 9 and 10 to 19 touch, so the band holds one span with half-open edges 0
// and 20.
TEST(CRectArea, AdjacentSpansMergeIntoOneBandSpan) {
    CRectArea area;
    area.AddRect(CRect(0, 0, 9, 0));
    area.AddRect(CRect(10, 0, 19, 0));
    const std::vector<SBand> bands = BandsOf(area);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].y, 0);
    EXPECT_EQ(bands[0].edges, (std::vector<int>{0, 20}));
    // The band at row 1 has no edges and marks where the region ends.
    EXPECT_EQ(bands[1].y, 1);
    EXPECT_TRUE(bands[1].edges.empty());
    EXPECT_EQ(ToVector(area.GetRectList1()), (std::vector<CRect>{CRect(0, 0, 19, 0)}));
}

// Rectangles come in band order, top to bottom and left to right within a band.
TEST(CRectArea, AHoleDecomposesInBandOrder) {
    CRectArea area(CRect(0, 0, 9, 9));
    area.RemoveRect(CRect(3, 3, 5, 5));
    EXPECT_EQ(ToVector(area.GetRectList1()),
              (std::vector<CRect>{CRect(0, 0, 9, 2), CRect(0, 3, 2, 5), CRect(6, 3, 9, 5),
                                  CRect(0, 6, 9, 9)}));
}

// Spans of equal extent in consecutive bands join into one rectangle.
TEST(CRectArea, StackedSpansOfEqualExtentFormOneRectangle) {
    // Across bands that the union does not merge.
    const CRectArea u =
        CRectArea::Union(CRectArea(CRect(2, 0, 7, 3)), CRectArea(CRect(2, 4, 7, 8)));
    EXPECT_EQ(ToVector(u.GetRectList1()), (std::vector<CRect>{CRect(2, 0, 7, 8)}));
    // And when a band split elsewhere runs through the middle.
    CRectArea area(CRect(0, 0, 3, 9));
    // The second rectangle splits the bands at rows 4 and 6, yet columns 0 to 3 still give a
    // single rectangle.
    area.AddRect(CRect(10, 4, 12, 5));
    EXPECT_EQ(ToVector(area.GetRectList1()),
              (std::vector<CRect>{CRect(0, 0, 3, 9), CRect(10, 4, 12, 5)}));
}

TEST(CRectArea, DisjointAndTouchingRegionsDoNotIntersect) {
    const CRectArea a(CRect(0, 0, 9, 4));
    const CRectArea far(CRect(20, 20, 25, 25));
    // Rows 5 and up, columns 10 and up: touching a but sharing no cell.
    const CRectArea below(CRect(0, 5, 9, 9)); // touches a's last row
    const CRectArea beside(CRect(10, 0, 12, 4));
    for (const CRectArea* other : {&far, &below, &beside}) {
        EXPECT_FALSE(CRectArea::Intersects(a, *other));
        EXPECT_EQ(CRectArea::Intersection(a, *other).GetRectList1().GetCount(), 0);
    }
    // The single corner cell (9, 4) is enough to intersect.
    EXPECT_TRUE(CRectArea::Intersects(a, CRectArea(CRect(9, 4, 9, 4))));
    EXPECT_FALSE(CRectArea::Intersects(a, CRectArea()));
}

TEST(CRectArea, IdentitiesOfTheSetOperations) {
    CRectArea a(CRect(-3, -2, 4, 6));
    a.AddRect(CRect(8, 0, 9, 9));
    a.RemoveRect(CRect(0, 0, 1, 1));
    const std::vector<CRect> rects = ToVector(a.GetRectList1());
    // A region minus itself is empty and has an empty rectangle list.
    EXPECT_TRUE(CRectArea::Difference(a, a).IsEmpty());
    EXPECT_EQ(CRectArea::Difference(a, a).GetRectList1().GetCount(), 0);
    EXPECT_EQ(ToVector(CRectArea::Union(a, CRectArea()).GetRectList1()), rects);
    EXPECT_EQ(ToVector(CRectArea::Union(CRectArea(), a).GetRectList1()), rects);
    EXPECT_EQ(ToVector(CRectArea::Offset(a, 0, 0).GetRectList1()), rects);
    EXPECT_TRUE(CRectArea::Offset(CRectArea(), 5, 5).IsEmpty());
}

TEST(CRectArea, EmptyRectanglesChangeNothing) {
    CRectArea area(CRect(1, 1, 3, 3));
    const std::vector<SBand> before = BandsOf(area);
    // A default CRect is empty; adding or removing it leaves the bands as they were.
    area.AddRect(CRect());
    area.RemoveRect(CRect());
    EXPECT_TRUE(BandsOf(area) == before);
    EXPECT_TRUE(CRectArea(CRect()).IsEmpty());
    EXPECT_EQ(CRectArea(CRect()).GetFirstBand(), nullptr);
}

TEST(CRectArea, BandsSplitOnlyWhereAChangeAffectsThem) {
    CRectArea area(CRect(0, 0, 9, 9));
    const std::vector<SBand> before = BandsOf(area);
    // Neither change alters coverage, so no band may split.
    area.AddRect(CRect(2, 2, 5, 5));      // already covered
    area.RemoveRect(CRect(20, 3, 25, 4)); // not covered
    EXPECT_TRUE(BandsOf(area) == before);
    // Columns 10 to 12 on rows 2 to 5 give bands starting at rows 0, 2, 6 and the closing band at
    // 10: four.
    area.AddRect(CRect(2, 2, 12, 5));
    EXPECT_EQ(BandsOf(area).size(), 4u);
}

TEST(CRectArea, ChangingACopyLeavesTheOriginalAndItsListAlone) {
    CRectArea original(CRect(0, 0, 9, 9));
    original.RemoveRect(CRect(3, 3, 5, 5));
    const RectLib::CRectList& list = original.GetRectList1();
    const std::vector<CRect> rects = ToVector(list);
    const std::vector<SBand> bands = BandsOf(original);

    CRectArea copy = original; // shares the bands and the rectangle list
    // Filling (4, 4) in the hole and removing (0, 0) gives rows 0, 1 to 2, the two hole sides of
    // rows 3 to 5, the cell (4, 4) and rows 6 to 9: six rectangles.
    copy.AddRect(CRect(4, 4, 4, 4));
    copy.RemoveRect(CRect(0, 0, 0, 0));
    EXPECT_EQ(ToVector(copy.GetRectList1()).size(), 6u);
    // The reference handed out before still shows the original's rectangles.
    EXPECT_EQ(ToVector(list), rects);
    EXPECT_EQ(ToVector(original.GetRectList1()), rects);
    EXPECT_TRUE(BandsOf(original) == bands);

    CRectArea assigned;
    assigned = original;
    assigned.Clear();
    EXPECT_TRUE(assigned.IsEmpty());
    EXPECT_EQ(ToVector(original.GetRectList1()), rects);

    // Copies of copies, changed in turn, and a self-assignment.
    CRectArea a = original, b = a, c = b;
    // Self-assignment must leave c intact for the checks below.
    c = c;
    b.AddRect(CRect(20, 20, 21, 21));
    c.RemoveRect(CRect(0, 0, 9, 0));
    EXPECT_TRUE(BandsOf(a) == bands);
    EXPECT_TRUE(BandsOf(original) == bands);
    // b gains a separate rectangle (four plus one); c loses row 0, so its first rectangle covers
    // rows 1 to 2.
    EXPECT_EQ(ToVector(b.GetRectList1()).size(), 5u);
    EXPECT_EQ(ToVector(c.GetRectList1())[0], CRect(0, 1, 9, 2));
}

TEST(CRectArea, MovedFromRegionIsEmpty) {
    CRectArea a(CRect(0, 0, 3, 3));
    // The list is built before the move so that the move carries a built list.
    a.GetRectList1();
    CRectArea b(std::move(a));
    EXPECT_EQ(ToVector(b.GetRectList1()), (std::vector<CRect>{CRect(0, 0, 3, 3)}));
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(a.GetRectList1().GetCount(), 0);
    a = std::move(b);
    EXPECT_EQ(ToVector(a.GetRectList1()), (std::vector<CRect>{CRect(0, 0, 3, 3)}));
}

TEST(CRectArea, ACorruptBandListIsReported) {
    CRectArea area(CRect(0, 0, 4, 4));
    // Give the last band a span, as only a fault could.
    CRectNode* band = const_cast<CRectNode*>(area.GetFirstBand());
    while (band->next)
        band = band->next;
    band->AddSpan(0, 1);
    // The cell is already covered, so only the rebuild of the list meets the stray span.
    area.AddRect(CRect(0, 0, 0, 0)); // marks the list for rebuilding
    EXPECT_EQ(WideFailureOf([&] { area.GetRectList1(); }),
              L"CRectArea::GetRectList1() - NextNode == NULL");
}

TEST(CRectArea, RectanglesReachingTheEndOfTheRangeAreRefused) {
    CRectArea area;
    // Span ends are stored one past the last cell (edges 0 and 20 for columns 0 to 19), so a
    // coordinate of INT_MAX cannot be stored.
    EXPECT_EQ(WideFailureOf([&] { area.AddRect(CRect(0, 0, INT_MAX, 0)); }),
              L"CRectArea::AddRect() - Rect out of range");
    EXPECT_EQ(WideFailureOf([&] { area.RemoveRect(CRect(0, 0, 0, INT_MAX)); }),
              L"CRectArea::RemoveRect() - Rect out of range");
    // INT_MAX - 1 is the highest accepted corner; an offset by 1 would reach INT_MAX and is
    // refused, while one by -5 is accepted.
    area.AddRect(CRect(INT_MAX - 3, INT_MAX - 3, INT_MAX - 1, INT_MAX - 1));
    EXPECT_EQ(ToVector(area.GetRectList1()),
              (std::vector<CRect>{CRect(INT_MAX - 3, INT_MAX - 3, INT_MAX - 1, INT_MAX - 1)}));
    EXPECT_EQ(WideFailureOf([&] { CRectArea::Offset(area, 1, 0); }),
              L"CRectArea::Offset() - Rect out of range");
    EXPECT_EQ(ToVector(CRectArea::Offset(area, -5, -5).GetRectList1()),
              (std::vector<CRect>{CRect(INT_MAX - 8, INT_MAX - 8, INT_MAX - 6, INT_MAX - 6)}));
}
