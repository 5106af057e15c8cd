#include "editor-control/view/frames/CFrame.h"

#include "framework/Exception.h"

namespace Inkwell {

void CFrame::AddDrawOp(const CDrawOp& op, bool invalidateSource) {
    const RectLib::CRect target = op.Target();
    if (op.IsMove()) {
        const int count = drawOps._GetCount();
        for (int i = 0; i < count; ++i) {
            const CDrawOp& other = drawOps[i];
            if (other.IsMove() && other.Target().Intersects(target))
                throw fw::Exception("CFrame::AddDrawOp() - Overlapping draw op");
        }
    }
    // The region work may fail only for lack of memory; the list grows
    // last so that a failure adds no operation.
    RectLib::CRectArea stale = staleArea;
    if (invalidateSource)
        stale.AddRect(op.Source());
    stale.RemoveRect(target);
    drawOps.Add(op);
    staleArea = std::move(stale);
}

void CFrame::Finish() {
    // A shared copy of the decomposition: adding the redraws changes the
    // region, not the rectangles being walked.
    const RectLib::CRectList rects = staleArea.GetRectList1();
    for (int i = 0; i < rects.GetCount(); ++i) {
        const RectLib::CRect& r = rects[i];
        AddDrawOp(CDrawOp::MakeRedraw(r.x0, r.y0, r.GetWidth(), r.GetHeight()), false);
    }
    staleArea.Clear();
}

} // namespace Inkwell
