#include "editor-control/view/frames/FrameMerge.h"

#include "editor-control/view/frames/CRectArea.h"

namespace Inkwell {

namespace {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::CRectList;

// A move with the given target whose source lies (sdx, sdy) away from it.
CDrawOp MoveTo(const CRect& target, int sdx, int sdy) {
    return CDrawOp::MakeMove(target.x0, target.y0, target.GetWidth(), target.GetHeight(),
                             target.x0 + sdx, target.y0 + sdy);
}

class CMerge {
public:
    void AddFrame(const CFrame& frame);
    void Finish(tlib::TFastArray<CDrawOp>& result);

private:
    void ResolveMove(const CDrawOp& op, int oldCount, CRectArea& carried, CRectArea& written);
    void CutOldMoves(const CRectArea& decided, int& oldCount);

    // D: the cells that must be repainted.
    CRectArea dirty;
    // Moves that all read the window as it was before the first frame.
    tlib::TFastArray<CDrawOp> moves;
};

void CMerge::AddFrame(const CFrame& frame) {
    // Moves 0..oldCount-1 come from earlier frames.
    int oldCount = moves._GetCount();
    CRectArea carried; // A: dirty cells this frame's moves carry along
    CRectArea written; // B: cells this frame's moves write
    const int count = frame.GetDrawOpCount();
    for (int i = 0; i < count; ++i) {
        const CDrawOp& op = frame.GetDrawOp(i);
        if (op.IsMove())
            ResolveMove(op, oldCount, carried, written);
    }
    dirty = CRectArea::Union(dirty, carried);
    for (int i = 0; i < count; ++i) {
        const CDrawOp& op = frame.GetDrawOp(i);
        if (!op.IsMove())
            dirty.AddRect(op.Target());
    }
    // Where this frame's moves write, they supply the cells, whatever the
    // order in which the frame reported them and its redraws.
    dirty = CRectArea::Difference(dirty, written);
    CutOldMoves(CRectArea::Union(dirty, written), oldCount);
}

void CMerge::ResolveMove(const CDrawOp& op, int oldCount, CRectArea& carried, CRectArea& written) {
    const int dx = op.x - op.srcX;
    const int dy = op.y - op.srcY;
    CRectArea source(op.Source());
    // Content that is itself stale is not moved: its destination is.
    if (CRectArea::Intersects(source, dirty)) {
        carried = CRectArea::Union(
            carried, CRectArea::Offset(CRectArea::Intersection(source, dirty), dx, dy));
        source = CRectArea::Difference(source, dirty);
    }
    // Content an earlier frame moved is taken from where that move took it.
    for (int k = 0; k < oldCount; ++k) {
        const CDrawOp old = moves[k];
        const CRectArea oldTarget(old.Target());
        if (!CRectArea::Intersects(source, oldTarget))
            continue;
        const CRectArea common = CRectArea::Intersection(source, oldTarget);
        const CRectList& pieces = common.GetRectList1();
        for (int i = 0; i < pieces.GetCount(); ++i) {
            const CRect target = pieces[i].Offset(dx, dy);
            const CRect from = pieces[i].Offset(old.srcX - old.x, old.srcY - old.y);
            moves.Add(MoveTo(target, from.x0 - target.x0, from.y0 - target.y0));
            written.AddRect(target);
        }
        source = CRectArea::Difference(source, common);
    }
    // The rest is read where it stands.
    const CRectList& rest = source.GetRectList1();
    for (int i = 0; i < rest.GetCount(); ++i) {
        const CRect target = rest[i].Offset(dx, dy);
        moves.Add(MoveTo(target, -dx, -dy));
        written.AddRect(target);
    }
}

void CMerge::CutOldMoves(const CRectArea& decided, int& oldCount) {
    const CRectList& rects = decided.GetRectList1();
    for (int i = 0; i < rects.GetCount(); ++i) {
        const CRect& r = rects[i];
        for (int k = oldCount - 1; k >= 0; --k) {
            const CDrawOp old = moves[k];
            if (!r.Intersects(old.Target()))
                continue;
            CRectArea rest(old.Target());
            rest.RemoveRect(r);
            const CRectList& pieces = rest.GetRectList1();
            moves.Remove(k);
            for (int j = 0; j < pieces.GetCount(); ++j)
                moves.Insert(MoveTo(pieces[j], old.srcX - old.x, old.srcY - old.y), k + j);
            oldCount += pieces.GetCount() - 1;
        }
    }
}

void CMerge::Finish(tlib::TFastArray<CDrawOp>& result) {
    // A move onto itself (content that went away and came back) changes no
    // pixel, and no other move waits for it: targets are pairwise disjoint,
    // so nothing else writes what it reads or reads what it writes. It is
    // left out rather than handed to the painter as a scroll by nothing.
    tlib::TFastArray<CDrawOp> pending;
    for (int i = 0; i < moves._GetCount(); ++i)
        if (moves[i].x != moves[i].srcX || moves[i].y != moves[i].srcY)
            pending.Add(moves[i]);
    tlib::TFastArray<CDrawOp> stack;
    // Every round emits a move, moves one from pending to the stack, or
    // cuts a move where it closes a cycle, which takes at least one cell out
    // of the targets still to be written; so the loop ends.
    while (pending._GetCount() > 0 || stack._GetCount() > 0) {
        tlib::TFastArray<CDrawOp>& from = stack._GetCount() > 0 ? stack : pending;
        const CDrawOp op = from[from._GetCount() - 1];
        from.Remove(from._GetCount() - 1);
        const CRect target = op.Target();

        // Writing here would destroy the source of a move that is waiting
        // for this one: a cycle. Cut op there and redraw the cut cells.
        bool cut = false;
        for (int j = 0; j < stack._GetCount(); ++j) {
            const CRect waitingSource = stack[j].Source();
            CRect common;
            if (!target.Intersect(waitingSource, common))
                continue;
            dirty.AddRect(common);
            CRectArea rest(target);
            rest.RemoveRect(waitingSource);
            const CRectList& pieces = rest.GetRectList1();
            for (int i = 0; i < pieces.GetCount(); ++i)
                pending.Add(MoveTo(pieces[i], op.srcX - op.x, op.srcY - op.y));
            cut = true;
            break;
        }
        if (cut)
            continue;

        // A move still to come reads from op's target: that one goes first.
        bool deferred = false;
        for (int k = pending._GetCount() - 1; k >= 0; --k) {
            if (!target.Intersects(pending[k].Source()))
                continue;
            const CDrawOp reader = pending[k];
            pending.Remove(k);
            stack.Add(op);
            stack.Add(reader);
            deferred = true;
            break;
        }
        if (deferred)
            continue;

        result.Add(op);
    }

    const CRectList& rects = dirty.GetRectList1();
    for (int i = 0; i < rects.GetCount(); ++i) {
        const CRect& r = rects[i];
        result.Add(CDrawOp::MakeRedraw(r.x0, r.y0, r.GetWidth(), r.GetHeight()));
    }
}

} // namespace

void MergeFrames(const tlib::TArray<CFrame>& frames, tlib::TFastArray<CDrawOp>& result) {
    CMerge merge;
    const int count = frames._GetCount();
    for (int i = 0; i < count; ++i)
        merge.AddFrame(frames[i]);
    tlib::TFastArray<CDrawOp> merged;
    merge.Finish(merged);
    result = merged;
}

} // namespace Inkwell
