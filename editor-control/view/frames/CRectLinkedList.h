// CRectLinkedList: the bands of one region, top to bottom.
//
// Bands are in strictly increasing y; rows above the first band are empty
// and the last band has no edges. Bands are never merged: neighbours may
// have equal edges, and a list may start with a band that covers nothing.
// The list owns its nodes. refCount counts the CRectArea values sharing the
// list; it is a plain integer, as regions belong to the user-interface
// thread.
#pragma once

#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/CRectNode.h"

#include <cstdint>

namespace RectLib {

class CRectLinkedList {
public:
    enum ESetOperation { soIntersection, soUnion, soDifference };

    CRectLinkedList() : refCount(1), head(nullptr) {}
    ~CRectLinkedList();
    CRectLinkedList(const CRectLinkedList&) = delete;
    CRectLinkedList& operator=(const CRectLinkedList&) = delete;

    // A deep copy (refCount 1) whose nodes share their edge arrays with the
    // nodes they copy.
    CRectLinkedList* Clone() const;

    void Clear();
    // An empty rectangle changes nothing. Bands are split at the
    // rectangle's top and bottom rows only where the change affects them.
    void AddRect(const CRect& rect);
    void RemoveRect(const CRect& rect);

    // New lists (refCount 1) holding a op b, and this list moved by
    // (dx, dy). A null list counts as empty.
    static CRectLinkedList* Combine(const CRectLinkedList* a, const CRectLinkedList* b,
                                    ESetOperation op);
    static bool Intersects(const CRectLinkedList* a, const CRectLinkedList* b);
    CRectLinkedList* Offset(int dx, int dy) const;

    // No band covers anything.
    bool CoversNothing() const;

    uint32_t refCount;
    CRectNode* head;

private:
    // Links node after `after`, or as the new head when after is null.
    void InsertAfter(CRectNode* after, CRectNode* node);
    void ChangeRect(const CRect& rect, bool add);
};

} // namespace RectLib
