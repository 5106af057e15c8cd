// CRectArea: a region of cells or pixels, used as a value.
//
// Copies share one band list (CRectLinkedList, counted by refCount) until
// one of them changes: a change first gives the changing region a private
// copy of the list, whose bands still share their edge arrays with the
// bands they copy (each edge array copies itself on its first change).
// A region that holds no list at all is empty; it allocates one on its first
// change.
//
// The rectangle decomposition is cached: GetRectList1 rebuilds it on the
// first call after a change. A copy of a region whose decomposition is up
// to date shares that list too. The reference GetRectList1 returns stays
// valid until the region next changes.
//
// Failures throw tlib::TException. Values belong to one thread (the
// user-interface thread): reference counts are plain integers.
#pragma once

#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/CRectLinkedList.h"
#include "editor-control/view/frames/CRectList.h"
#include "editor-control/view/frames/CRectNode.h"

namespace RectLib {

class CRectArea {
public:
    // The empty region.
    CRectArea() : stale(false), list(nullptr) {}
    // The region of one rectangle (empty for an empty rectangle).
    explicit CRectArea(const CRect& rect);
    CRectArea(const CRectArea& other);
    CRectArea(CRectArea&& other) noexcept;
    CRectArea& operator=(const CRectArea& other);
    CRectArea& operator=(CRectArea&& other) noexcept;
    ~CRectArea();

    void Clear();
    // An empty rectangle changes nothing.
    void AddRect(const CRect& rect);
    void RemoveRect(const CRect& rect);

    static CRectArea Intersection(const CRectArea& a, const CRectArea& b);
    static CRectArea Union(const CRectArea& a, const CRectArea& b);
    static CRectArea Difference(const CRectArea& a, const CRectArea& b);
    // The regions share at least one cell.
    static bool Intersects(const CRectArea& a, const CRectArea& b);
    static CRectArea Offset(const CRectArea& a, int dx, int dy);

    // The region as disjoint rectangles, ordered by their top band, then
    // left to right; vertically adjacent spans of equal extent form one
    // rectangle. Throws "CRectArea::GetRectList1() - NextNode == NULL" when
    // the band list is corrupt (its last band covers something).
    const CRectList& GetRectList1() const;

    // No cell is covered.
    bool IsEmpty() const { return !list || list->CoversNothing(); }
    // The first band, or null: a read-only view of the band structure.
    const CRectNode* GetFirstBand() const { return list ? list->head : nullptr; }

private:
    // Takes over a new list (refCount 1); the region is stale.
    explicit CRectArea(CRectLinkedList* newList) : stale(true), list(newList) {}
    // Gives this region a list of its own, sharing nobody's.
    void MakeUnique();
    void ReleaseList();
    void Rebuild() const;

    mutable bool stale;
    CRectLinkedList* list;
    mutable CRectList rects;
};

} // namespace RectLib
