#include "editor-control/view/frames/CTextRenderer.h"

#include "editor-control/view/frames/FrameMerge.h"
#include "framework/Exception.h"

#include <climits>

namespace Inkwell {

namespace {

// A rectangle of width x height from (x, y) stays inside the range the
// regions work in: its exclusive far edge must be representable.
bool FitsRange(int x, int y, int width, int height) {
    return x <= INT_MAX - width && y <= INT_MAX - height;
}

} // namespace

CTextRenderer::CTextRenderer()
    : frameStarted(false), currentFrame(0), cursorMoved(false), collapsed(false), queuedOps(0) {}

void CTextRenderer::DrawFrameStart() {
    if (frameStarted)
        throw fw::Exception("CTextRenderer::DrawFrameStart() - Frame already started");
    // A collapsed queue keeps no frame (a frame a failed operation left
    // open is dropped with the rest), only the open frame's moves.
    if (collapsed) {
        frames.Clear();
        collapsedMoves.clear();
        frameStarted = true;
        return;
    }
    frames.Add(CFrame());
    currentFrame = frames._GetCount() - 1;
    frameStarted = true;
}

void CTextRenderer::DrawFrameEnd() {
    // The text names DrawFrameStart; callers and tests know it by it.
    if (!frameStarted)
        throw fw::Exception("CTextRenderer::DrawFrameStart() - Frame not started");
    frameStarted = false;
    if (collapsed) {
        collapsedMoves.clear();
        return;
    }
    CFrame& frame = frames[currentFrame];
    frame.Finish();
    queuedOps += frame.GetDrawOpCount();
    if (frames._GetCount() > CollapseFrameCount || queuedOps > CollapseOpCount) {
        collapsed = true;
        frames.Clear();
        queuedOps = 0;
    }
}

void CTextRenderer::CheckFrameStarted(const char* notStartedText) const {
    if (!frameStarted)
        throw fw::Exception(notStartedText);
}

void CTextRenderer::Redraw(int x, int y, int width, int height) {
    CheckFrameStarted("CTextRenderer::Redraw() - Frame not started");
    if (width < 0 || height < 0 || !FitsRange(x, y, width, height))
        throw fw::Exception("CTextRenderer::Redraw() - Invalid arguments");
    if (width == 0 || height == 0)
        return;
    AddToCurrentFrame(CDrawOp::MakeRedraw(x, y, width, height), false);
}

void CTextRenderer::Move(int x, int y, int width, int height, int srcX, int srcY,
                         bool invalidateSource) {
    CheckFrameStarted("CTextRenderer::Move() - Frame not started");
    if (width < 0 || height < 0 || !FitsRange(x, y, width, height) ||
        !FitsRange(srcX, srcY, width, height))
        throw fw::Exception("CTextRenderer::Move() - Invalid arguments");
    if (width == 0 || height == 0)
        return;
    AddToCurrentFrame(CDrawOp::MakeMove(x, y, width, height, srcX, srcY), invalidateSource);
}

void CTextRenderer::AddToCurrentFrame(const CDrawOp& op, bool invalidateSource) {
    if (!collapsed) {
        frames[currentFrame].AddDrawOp(op, invalidateSource);
        return;
    }
    // A collapsed frame is only checked, as a frame checks its moves: the
    // whole view is redrawn anyway, so nothing else needs keeping.
    if (!op.IsMove())
        return;
    const RectLib::CRect target = op.Target();
    for (const RectLib::CRect& other : collapsedMoves)
        if (other.Intersects(target))
            throw fw::Exception("CFrame::AddDrawOp() - Overlapping draw op");
    collapsedMoves.push_back(target);
}

void CTextRenderer::Reset() {
    frameStarted = false;
    cursorMoved = false;
}

void CTextRenderer::FlushFrames() {
    tlib::TFastArray<CDrawOp> merged;
    if (collapsed)
        merged.Add(CDrawOp::MakeRedraw(0, 0, FullRedrawExtent, FullRedrawExtent));
    else
        MergeFrames(frames, merged);
    drawOps = merged;
    frames.Clear();
    frameStarted = false;
    collapsed = false;
    queuedOps = 0;
    collapsedMoves.clear();
}

void CTextRenderer::DiscardFrames() {
    frames.Clear();
    drawOps.Clear();
    frameStarted = false;
    collapsed = false;
    queuedOps = 0;
    collapsedMoves.clear();
}

} // namespace Inkwell
