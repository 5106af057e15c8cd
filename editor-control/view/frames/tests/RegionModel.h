// A plain model of regions for the tests: a bitmap of covered cells, and
// checks of a CRectArea's bands and rectangle list against it.
#pragma once

#include "editor-control/view/frames/CRectArea.h"

#include <ostream>
#include <string>
#include <vector>

namespace regiontest {

// The cells of [Min, Max) x [Min, Max), each covered or not. Touching a
// cell outside that square throws std::out_of_range.
class CCellGrid {
public:
    static const int Min = -64;
    static const int Max = 64;

    CCellGrid() : cells(Side * Side, 0) {}
    void Fill(const RectLib::CRect& rect, bool covered);
    void Set(int x, int y, bool covered) { cells[At(x, y)] = covered ? 1 : 0; }
    bool Get(int x, int y) const { return cells[At(x, y)] != 0; }
    bool Any() const;
    bool operator==(const CCellGrid& other) const { return cells == other.cells; }
    bool operator!=(const CCellGrid& other) const { return cells != other.cells; }
    // "" when equal, else the first cell that differs.
    std::string Difference(const CCellGrid& other) const;

    static CCellGrid Of(const RectLib::CRect& rect);
    static CCellGrid Of(const std::vector<RectLib::CRect>& rects);

private:
    static const int Side = Max - Min;
    static size_t At(int x, int y);
    std::vector<unsigned char> cells;
};

// The cells the band structure covers, read straight from the bands.
CCellGrid CellsOfBands(const RectLib::CRectArea& area);

std::vector<RectLib::CRect> ToVector(const RectLib::CRectList& list);
// The decomposition done the plain way: for each span, search every
// rectangle built so far for one to grow downward.
std::vector<RectLib::CRect> PlainDecomposition(const RectLib::CRectArea& area);

// Empty when the bands keep their invariants (strictly increasing y, linked
// both ways, even and strictly ascending edges, an empty last band);
// otherwise what is wrong.
std::string BandProblem(const RectLib::CRectArea& area);
// Empty when the rectangle list is sound: non-empty, pairwise disjoint
// rectangles covering exactly the bands' cells, ordered by top then left,
// no two stacked rectangles of equal extent, and equal to the plain
// decomposition.
std::string DecompositionProblem(const RectLib::CRectArea& area);

struct SBand {
    int y;
    std::vector<int> edges;
    bool operator==(const SBand& other) const { return y == other.y && edges == other.edges; }
};
std::vector<SBand> BandsOf(const RectLib::CRectArea& area);

std::string Describe(const RectLib::CRect& rect);

} // namespace regiontest

namespace RectLib {
// Lets GoogleTest print rectangles in its failure messages.
inline void PrintTo(const CRect& rect, std::ostream* os) {
    *os << regiontest::Describe(rect);
}
} // namespace RectLib
