// CRectList: the rectangles of a region's decomposition, in order. Copies
// share one array until one of them is rebuilt (copy on write), so a region
// copied while its list is up to date hands the same list to the copy.
#pragma once

#include "base/TFastArray.h"
#include "editor-control/view/frames/CRect.h"

namespace RectLib {

class CRectList {
public:
    int GetCount() const { return rects._GetCount(); }
    const CRect& operator[](int i) const { return rects[i]; }

private:
    friend class CRectArea;
    // Only the owning region fills the list; Clear and Add give a list that
    // shares its array with another a private copy first.
    void Clear() { rects.Clear(); }
    void Add(const CRect& rect) { rects.Add(rect); }
    CRect& At(int i) { return rects[i]; }

    tlib::TFastArray<CRect> rects;
};

} // namespace RectLib
