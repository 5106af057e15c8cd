#include "editor-control/view/frames/CRectLinkedList.h"

#include "base/TException.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace RectLib {

namespace {

bool Predicate(CRectLinkedList::ESetOperation op, bool inA, bool inB) {
    switch (op) {
    case CRectLinkedList::soIntersection:
        return inA && inB;
    case CRectLinkedList::soUnion:
        return inA || inB;
    case CRectLinkedList::soDifference:
        return inA && !inB;
    }
    return false;
}

// Sweeps the edges of two bands (either may be null: no edges) in
// ascending order and reports each span where the predicate holds as
// [start, end). Spans come out ascending, never adjacent. The visitor
// returns false to stop the sweep; Sweep then returns false too.
template <class Visitor>
bool Sweep(const CRectNode* a, const CRectNode* b, CRectLinkedList::ESetOperation op,
           Visitor visit) {
    const int na = a ? a->GetEdgeCount() : 0;
    const int nb = b ? b->GetEdgeCount() : 0;
    int ia = 0;
    int ib = 0;
    bool inA = false;
    bool inB = false;
    bool open = false;
    // Before the first edge nothing is inside either band, so no span can
    // open; every span opens at an edge.
    bool processed = false;
    int start = 0;
    int pos = 0;
    for (;;) {
        const bool holds = processed && Predicate(op, inA, inB);
        if (holds && !open) {
            open = true;
            start = pos;
        } else if (!holds && open) {
            open = false;
            if (!visit(start, pos))
                return false;
        }
        if (ia == na && ib == nb)
            return true;
        if (ia == na)
            pos = b->GetEdge(ib);
        else if (ib == nb)
            pos = a->GetEdge(ia);
        else
            pos = a->GetEdge(ia) < b->GetEdge(ib) ? a->GetEdge(ia) : b->GetEdge(ib);
        if (ia < na && a->GetEdge(ia) == pos) {
            inA = !inA;
            ++ia;
        }
        if (ib < nb && b->GetEdge(ib) == pos) {
            inB = !inB;
            ++ib;
        }
        processed = true;
    }
}

// Walks the bands of two lists together: at each step the side whose next
// band starts first (both when equal) advances, and visit(y, bandA, bandB)
// sees the current band of each side (null before a side has started). The
// visitor returns false to stop.
template <class Visitor>
bool WalkBands(const CRectLinkedList* a, const CRectLinkedList* b, Visitor visit) {
    const CRectNode* na = a ? a->head : nullptr;
    const CRectNode* nb = b ? b->head : nullptr;
    const CRectNode* curA = nullptr;
    const CRectNode* curB = nullptr;
    while (na || nb) {
        int y;
        if (na && (!nb || na->y <= nb->y)) {
            y = na->y;
            curA = na;
            if (nb && nb->y == y) {
                curB = nb;
                nb = nb->next;
            }
            na = na->next;
        } else {
            y = nb->y;
            curB = nb;
            nb = nb->next;
        }
        if (!visit(y, curA, curB))
            return false;
    }
    return true;
}

[[noreturn]] void ThrowOutOfRange(bool add) {
    if (add)
        throw tlib::TException(L"CRectArea::AddRect() - Rect out of range");
    throw tlib::TException(L"CRectArea::RemoveRect() - Rect out of range");
}

} // namespace

CRectLinkedList::~CRectLinkedList() {
    Clear();
}

void CRectLinkedList::Clear() {
    CRectNode* node = head;
    head = nullptr;
    while (node) {
        CRectNode* next = node->next;
        delete node;
        node = next;
    }
}

void CRectLinkedList::InsertAfter(CRectNode* after, CRectNode* node) {
    node->prev = after;
    node->next = after ? after->next : head;
    if (node->next)
        node->next->prev = node;
    if (after)
        after->next = node;
    else
        head = node;
}

CRectLinkedList* CRectLinkedList::Clone() const {
    std::unique_ptr<CRectLinkedList> copy(new CRectLinkedList);
    CRectNode* tail = nullptr;
    for (const CRectNode* node = head; node; node = node->next) {
        CRectNode* band = new CRectNode(node->y, *node);
        copy->InsertAfter(tail, band);
        tail = band;
    }
    return copy.release();
}

void CRectLinkedList::AddRect(const CRect& rect) {
    ChangeRect(rect, true);
}

void CRectLinkedList::RemoveRect(const CRect& rect) {
    ChangeRect(rect, false);
}

void CRectLinkedList::ChangeRect(const CRect& rect, bool add) {
    if (rect.empty)
        return;
    // The band below the rectangle starts at y1 + 1 and spans end at x1 + 1.
    if (rect.x1 == INT_MAX || rect.y1 == INT_MAX)
        ThrowOutOfRange(add);
    const int x0 = rect.x0;
    const int x1 = rect.x1;
    const int y0 = rect.y0;
    const int ye = rect.y1 + 1;
    // Whether a band needs no change over x0..x1.
    auto unaffected = [&](const CRectNode* band) {
        return add ? band->Covers(x0, x1) : band->IsFree(x0, x1);
    };

    // P: the band the top row falls in.
    CRectNode* p = nullptr;
    if (head && head->y <= y0) {
        p = head;
        while (p->y != y0 && p->next && p->next->y <= y0)
            p = p->next;
    }
    if (!p) {
        p = new CRectNode(y0);
        InsertAfter(nullptr, p);
    } else if (p->y != y0 && !unaffected(p)) {
        CRectNode* band = new CRectNode(y0, *p);
        InsertAfter(p, band);
        p = band;
    }

    // Q: the band the row below the rectangle falls in.
    CRectNode* q = p;
    while (q->next && q->next->y <= ye)
        q = q->next;
    if (q->y != ye && !unaffected(q)) {
        CRectNode* band = new CRectNode(ye, *q);
        InsertAfter(q, band);
        q = band;
    }

    for (CRectNode* band = p; band != q; band = band->next) {
        if (add)
            band->AddSpan(x0, x1);
        else
            band->RemoveSpan(x0, x1);
    }
}

CRectLinkedList* CRectLinkedList::Combine(const CRectLinkedList* a, const CRectLinkedList* b,
                                          ESetOperation op) {
    std::unique_ptr<CRectLinkedList> result(new CRectLinkedList);
    CRectNode* tail = nullptr;
    WalkBands(a, b, [&](int y, const CRectNode* bandA, const CRectNode* bandB) {
        CRectNode* band = new CRectNode(y);
        result->InsertAfter(tail, band);
        tail = band;
        // The spans arrive ascending and apart from each other, so adding
        // them one by one is appending their edges.
        Sweep(bandA, bandB, op, [&](int start, int end) {
            band->edges.Add(start);
            band->edges.Add(end);
            return true;
        });
        return true;
    });
    return result.release();
}

bool CRectLinkedList::Intersects(const CRectLinkedList* a, const CRectLinkedList* b) {
    // A span of the intersection is only ever seen in a band that has a
    // successor: the last bands of both lists are empty.
    bool found = false;
    WalkBands(a, b, [&](int, const CRectNode* bandA, const CRectNode* bandB) {
        Sweep(bandA, bandB, soIntersection, [&](int, int) {
            found = true;
            return false;
        });
        return !found;
    });
    return found;
}

CRectLinkedList* CRectLinkedList::Offset(int dx, int dy) const {
    std::unique_ptr<CRectLinkedList> result(new CRectLinkedList);
    CRectNode* tail = nullptr;
    for (const CRectNode* node = head; node; node = node->next) {
        const int64_t y = static_cast<int64_t>(node->y) + dy;
        if (y < INT_MIN || y > INT_MAX)
            throw tlib::TException(L"CRectArea::Offset() - Rect out of range");
        CRectNode* band = new CRectNode(static_cast<int>(y));
        result->InsertAfter(tail, band);
        tail = band;
        const int count = node->GetEdgeCount();
        for (int i = 0; i < count; ++i) {
            const int64_t x = static_cast<int64_t>(node->GetEdge(i)) + dx;
            if (x < INT_MIN || x > INT_MAX)
                throw tlib::TException(L"CRectArea::Offset() - Rect out of range");
            band->edges.Add(static_cast<int>(x));
        }
    }
    return result.release();
}

bool CRectLinkedList::CoversNothing() const {
    for (const CRectNode* node = head; node; node = node->next) {
        if (node->GetEdgeCount() != 0)
            return false;
    }
    return true;
}

} // namespace RectLib
