#include "editor-control/view/frames/CRectArea.h"

#include "base/TException.h"

#include <utility>

namespace RectLib {

CRectArea::CRectArea(const CRect& rect) : stale(true), list(nullptr) {
    AddRect(rect);
}

CRectArea::CRectArea(const CRectArea& other) : stale(other.stale), list(other.list) {
    if (list)
        ++list->refCount;
    if (!other.stale)
        rects = other.rects;
}

CRectArea::CRectArea(CRectArea&& other) noexcept
    : stale(other.stale), list(other.list), rects(other.rects) {
    // The moved-from region is empty; marking it stale makes it drop the
    // shared rectangles when it is next read.
    other.list = nullptr;
    other.stale = true;
}

CRectArea& CRectArea::operator=(const CRectArea& other) {
    if (this == &other)
        return *this;
    // Take the new reference before dropping the old one: both may be the
    // same list.
    if (other.list)
        ++other.list->refCount;
    ReleaseList();
    list = other.list;
    stale = other.stale;
    // A stale source has no list worth sharing; this region's own cache is
    // emptied when it is rebuilt.
    if (!other.stale)
        rects = other.rects;
    return *this;
}

CRectArea& CRectArea::operator=(CRectArea&& other) noexcept {
    if (this == &other)
        return *this;
    ReleaseList();
    list = other.list;
    stale = other.stale;
    rects = other.rects;
    other.list = nullptr;
    other.stale = true;
    return *this;
}

CRectArea::~CRectArea() {
    ReleaseList();
}

void CRectArea::ReleaseList() {
    if (list && --list->refCount == 0)
        delete list;
    list = nullptr;
}

void CRectArea::MakeUnique() {
    if (!list) {
        list = new CRectLinkedList;
    } else if (list->refCount != 1) {
        CRectLinkedList* copy = list->Clone();
        --list->refCount;
        list = copy;
    }
}

void CRectArea::Clear() {
    stale = true;
    // A shared list is left to its other owners rather than copied only to
    // be emptied.
    if (list && list->refCount == 1)
        list->Clear();
    else
        ReleaseList();
}

void CRectArea::AddRect(const CRect& rect) {
    if (rect.empty)
        return;
    MakeUnique();
    stale = true;
    list->AddRect(rect);
}

void CRectArea::RemoveRect(const CRect& rect) {
    if (rect.empty)
        return;
    MakeUnique();
    stale = true;
    list->RemoveRect(rect);
}

CRectArea CRectArea::Intersection(const CRectArea& a, const CRectArea& b) {
    return CRectArea(CRectLinkedList::Combine(a.list, b.list, CRectLinkedList::soIntersection));
}

CRectArea CRectArea::Union(const CRectArea& a, const CRectArea& b) {
    return CRectArea(CRectLinkedList::Combine(a.list, b.list, CRectLinkedList::soUnion));
}

CRectArea CRectArea::Difference(const CRectArea& a, const CRectArea& b) {
    return CRectArea(CRectLinkedList::Combine(a.list, b.list, CRectLinkedList::soDifference));
}

bool CRectArea::Intersects(const CRectArea& a, const CRectArea& b) {
    return CRectLinkedList::Intersects(a.list, b.list);
}

CRectArea CRectArea::Offset(const CRectArea& a, int dx, int dy) {
    if (!a.list)
        return CRectArea(new CRectLinkedList);
    return CRectArea(a.list->Offset(dx, dy));
}

const CRectList& CRectArea::GetRectList1() const {
    if (stale)
        Rebuild();
    return rects;
}

void CRectArea::Rebuild() const {
    // Emptying a list shared with a copy gives this region a private array;
    // the copy keeps its rectangles.
    rects.Clear();
    // The rectangles that end on the row just above the band being read,
    // as indexes into rects; they are the only ones a span of this band can
    // extend downward, and they are in ascending x like the band's spans.
    tlib::TFastArray<int> above;
    tlib::TFastArray<int> current;
    for (const CRectNode* node = list ? list->head : nullptr; node; node = node->next) {
        const CRectNode* next = node->next;
        const int count = node->GetEdgeCount();
        if (!next) {
            if (count != 0)
                throw tlib::TException(L"CRectArea::GetRectList1() - NextNode == NULL");
            break;
        }
        current.Clear();
        int a = 0;
        const int aboveCount = above._GetCount();
        for (int i = 0; i + 1 < count; i += 2) {
            const int x0 = node->GetEdge(i);
            const int x1 = node->GetEdge(i + 1) - 1;
            while (a < aboveCount && rects[above[a]].x0 < x0)
                ++a;
            if (a < aboveCount && rects[above[a]].x0 == x0 && rects[above[a]].x1 == x1 &&
                rects[above[a]].y1 + 1 == node->y) {
                rects.At(above[a]).y1 = next->y - 1;
                current.Add(above[a]);
            } else {
                rects.Add(CRect(x0, node->y, x1, next->y - 1));
                current.Add(rects.GetCount() - 1);
            }
        }
        std::swap(above, current);
    }
    stale = false;
}

} // namespace RectLib
