/*
 * Builds a brute-force reference for a band-structured region: a fixed square bitmap of cells that
 * rectangles are painted into, plus routines that read a CRectArea's band list into that bitmap,
 * into a simple rectangle decomposition, or into plain copies. BandProblem checks the band list's
 * own structure. DecompositionProblem checks the area's rectangle list against the bands' cells
 * and against PlainDecomposition. Both return an empty string when all holds, else the first fault
 * found, worded with Describe.
 */
#include "RegionModel.h"

#include <sstream>
#include <stdexcept>

namespace regiontest {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::CRectNode;

size_t CCellGrid::At(int x, int y) {
    if (x < Min || x >= Max || y < Min || y >= Max)
        throw std::out_of_range("cell outside the model grid");
    // Row-major index with the grid shifted so Min maps to 0: (-64,-64) gives 0, (-63,-64) gives
    // 1, and (-64,-63) gives 128, since Side is 128.
    return static_cast<size_t>(y - Min) * Side + static_cast<size_t>(x - Min);
}

void CCellGrid::Fill(const CRect& rect, bool covered) {
    if (rect.IsEmpty())
        return;
    // Bounds are inclusive on both ends, so (0, 0, 1, 1) fills four cells; a cell outside the grid
    // makes Set throw, after any earlier cells were already filled.
    for (int y = rect.y0; y <= rect.y1; ++y)
        for (int x = rect.x0; x <= rect.x1; ++x)
            Set(x, y, covered);
}

bool CCellGrid::Any() const {
    for (unsigned char c : cells)
        if (c)
            return true;
    return false;
}

std::string CCellGrid::Difference(const CCellGrid& other) const {
    // Rows are scanned top to bottom, then cells left to right, so the cell reported is the first
    // differing one in that order.
    for (int y = Min; y < Max; ++y)
        for (int x = Min; x < Max; ++x)
            if (Get(x, y) != other.Get(x, y)) {
                std::ostringstream s;
                s << "cell (" << x << ", " << y << ") is " << (Get(x, y) ? "covered" : "free")
                  << " here and " << (other.Get(x, y) ? "covered" : "free") << " there";
                return s.str();
            }
    return std::string();
}

CCellGrid CCellGrid::Of(const CRect& rect) {
    CCellGrid grid;
    grid.Fill(rect, true);
    return grid;
}

CCellGrid CCellGrid::Of(const std::vector<CRect>& rects) {
    CCellGrid grid;
    for (const CRect& r : rects)
        grid.Fill(r, true);
    return grid;
}

CCellGrid CellsOfBands(const CRectArea& area) {
    CCellGrid grid;
    // A band's spans reach down to the next band's y, so the last band, having no next, adds
    // nothing. Right edges are exclusive, hence the -1: band y 2 with edges {0, 5} and next y 4
    // gives (0, 2, 4, 3).
    for (const CRectNode* band = area.GetFirstBand(); band && band->next; band = band->next) {
        for (int i = 0; i + 1 < band->GetEdgeCount(); i += 2)
            grid.Fill(CRect(band->GetEdge(i), band->y, band->GetEdge(i + 1) - 1, band->next->y - 1),
                      true);
    }
    return grid;
}

std::vector<CRect> ToVector(const RectLib::CRectList& list) {
    std::vector<CRect> rects;
    for (int i = 0; i < list.GetCount(); ++i)
        rects.push_back(list[i]);
    return rects;
}

std::vector<CRect> PlainDecomposition(const CRectArea& area) {
    std::vector<CRect> rects;
    for (const CRectNode* band = area.GetFirstBand(); band && band->next; band = band->next) {
        const CRectNode* next = band->next;
        // Edges are read in pairs; a trailing unpaired edge is skipped by the i + 1 test.
        for (int i = 0; i + 1 < band->GetEdgeCount(); i += 2) {
            const int x0 = band->GetEdge(i);
            const int x1 = band->GetEdge(i + 1) - 1;
            bool grown = false;
            // A span grows an earlier rectangle only if that rectangle ends on the row just above
            // this band and has the same left and right; otherwise it starts a new one. New
            // rectangles are appended band by band, left to right, so the result is ordered by
            // top, then left.
            for (CRect& r : rects) {
                if (r.y1 + 1 == band->y && r.x0 == x0 && r.x1 == x1) {
                    r.y1 = next->y - 1;
                    grown = true;
                    break;
                }
            }
            if (!grown)
                rects.push_back(CRect(x0, band->y, x1, next->y - 1));
        }
    }
    return rects;
}

std::string BandProblem(const CRectArea& area) {
    const CRectNode* prev = nullptr;
    // Walks every band, the last included; prev holds the node before, so the first band must have
    // a null prev link.
    for (const CRectNode* band = area.GetFirstBand(); band; band = band->next) {
        std::ostringstream where;
        where << "band at y " << band->y << ": ";
        if (band->prev != prev)
            return where.str() + "prev link broken";
        if (prev && prev->y >= band->y)
            return where.str() + "y not increasing";
        if (band->GetEdgeCount() % 2 != 0)
            return where.str() + "odd edge count";
        for (int i = 1; i < band->GetEdgeCount(); ++i)
            if (band->GetEdge(i - 1) >= band->GetEdge(i))
                return where.str() + "edges not strictly ascending";
        // The last band only closes the band above it, so it must hold no edges.
        if (!band->next && band->GetEdgeCount() != 0)
            return where.str() + "last band covers cells";
        prev = band;
    }
    return std::string();
}

std::string DecompositionProblem(const CRectArea& area) {
    const std::vector<CRect> rects = ToVector(area.GetRectList1());
    for (size_t i = 0; i < rects.size(); ++i) {
        const CRect& r = rects[i];
        if (r.IsEmpty() || r.x0 > r.x1 || r.y0 > r.y1)
            return "bad rectangle " + Describe(r);
        if (i > 0) {
            const CRect& p = rects[i - 1];
            if (p.y0 > r.y0 || (p.y0 == r.y0 && p.x0 >= r.x0))
                return "out of order: " + Describe(p) + " before " + Describe(r);
        }
        // Each pair is compared once: no overlap, and no two rectangles touching vertically with
        // equal left and right, which would have been one rectangle.
        for (size_t j = 0; j < i; ++j) {
            const CRect& o = rects[j];
            if (o.Intersects(r))
                return "overlap: " + Describe(o) + " and " + Describe(r);
            if ((o.y1 + 1 == r.y0 || r.y1 + 1 == o.y0) && o.x0 == r.x0 && o.x1 == r.x1)
                return "not merged: " + Describe(o) + " and " + Describe(r);
        }
    }
    // Coverage is compared cell by cell; a rectangle reaching past the grid makes CCellGrid throw
    // out_of_range.
    const std::string cover = CCellGrid::Of(rects).Difference(CellsOfBands(area));
    if (!cover.empty())
        return "rectangles and bands differ: " + cover;
    // Equality with the plain decomposition, element by element, also fixes the order of the list.
    const std::vector<CRect> plain = PlainDecomposition(area);
    if (plain.size() != rects.size())
        return "differs from the plain decomposition";
    for (size_t i = 0; i < rects.size(); ++i)
        if (plain[i] != rects[i])
            return "differs from the plain decomposition at " + Describe(rects[i]);
    return std::string();
}

std::vector<SBand> BandsOf(const CRectArea& area) {
    std::vector<SBand> bands;
    for (const CRectNode* band = area.GetFirstBand(); band; band = band->next) {
        // Every band is copied, the empty last one too.
        SBand b{band->y, {}};
        for (int i = 0; i < band->GetEdgeCount(); ++i)
            b.edges.push_back(band->GetEdge(i));
        bands.push_back(b);
    }
    return bands;
}

std::string Describe(const CRect& rect) {
    if (rect.IsEmpty())
        return "(empty)";
    std::ostringstream s;
    s << "(" << rect.x0 << ", " << rect.y0 << ", " << rect.x1 << ", " << rect.y1 << ")";
    return s.str();
}

} // namespace regiontest
