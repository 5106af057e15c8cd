// CRectNode: one horizontal band of a region.
//
// The band covers the rows from y down to the next band's y - 1 (the last
// band of a list extends without end and never covers anything). Its edges
// are ascending x positions where coverage switches: [e0, e1), [e2, e3), ...
// are the covered half-open spans, so the count is always even. Bands of
// different lists may share one edge array; the array copies itself before
// the first change through a sharing band (copy on write).
#pragma once

#include "base/TFastArray.h"

namespace RectLib {

class CRectNode {
public:
    // A band at y without edges.
    explicit CRectNode(int y) : y(y), prev(nullptr), next(nullptr) {}
    // A band at y sharing the edges of other.
    CRectNode(int y, const CRectNode& other)
        : y(y), prev(nullptr), next(nullptr), edges(other.edges) {}
    CRectNode(const CRectNode&) = delete;
    CRectNode& operator=(const CRectNode&) = delete;

    // Cover, or uncover, the columns x0..x1 (inclusive, x0 <= x1). Adjacent
    // and overlapping spans merge; no edge ever repeats.
    void AddSpan(int x0, int x1) { ChangeSpan(x0, x1, true); }
    void RemoveSpan(int x0, int x1) { ChangeSpan(x0, x1, false); }
    // Every column of x0..x1 is covered / none is.
    bool Covers(int x0, int x1) const { return SpanIs(x0, x1, true); }
    bool IsFree(int x0, int x1) const { return SpanIs(x0, x1, false); }

    int GetEdgeCount() const { return edges._GetCount(); }
    int GetEdge(int i) const { return edges[i]; }

    int y;
    CRectNode* prev;
    CRectNode* next;
    tlib::TFastArray<int> edges;

private:
    void ChangeSpan(int x0, int x1, bool add);
    // Every column of x0..x1 is covered (covered) or free (!covered).
    bool SpanIs(int x0, int x1, bool covered) const;
};

} // namespace RectLib
