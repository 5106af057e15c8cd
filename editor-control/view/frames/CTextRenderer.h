// CTextRenderer: the bookkeeping between the editing engine and the editor
// window painter.
//
// While an operation of the control runs, the engine does not paint: it
// reports what changed on screen as frames of draw operations (redraws and
// moves of cell rectangles, in text coordinates). At the view change the
// painter merges every queued frame into one list (FlushFrames): first the
// moves, ordered so that no move overwrites cells a later move still reads,
// all reading the window as it was before the first queued frame; then the
// redraws of everything no move could supply.
//
// Two guards keep that list cheap and right:
//  - Collapse. A long run of frames (a modify block of thousands of edits)
//    would make the merge quadratic. Once more than CollapseFrameCount
//    frames, or more than CollapseOpCount operations, are queued, the queue
//    is dropped and the renderer is collapsed: frames still open and close
//    (their calls are checked as always) but are not kept, and the next
//    FlushFrames yields one redraw covering every cell (FullRedrawExtent
//    wide and high from (0, 0)), which the painter clips to its view.
//    While collapsed no frame object is built at all: only the targets of
//    the open frame's moves are kept, for the overlap check, so that each
//    further edit of a long block costs next to nothing here.
//  - Discard. When the painter repaints the whole editor area anyway (a
//    mode change, the first size, a new text), DiscardFrames drops the
//    queue, so that its moves are never applied to a screen that already
//    shows their result.
//
// Ownership: the controller owns the renderer and hands it to the engine
// and to the painter. User-interface thread only. Failures throw
// fw::Exception and leave the renderer as it was before the call.
#pragma once

#include "base/TArray.h"
#include "base/TFastArray.h"
#include "editor-control/view/frames/CDrawOp.h"
#include "editor-control/view/frames/CFrame.h"

#include <vector>

namespace Inkwell {

class CTextRenderer {
public:
    static constexpr int CollapseFrameCount = 32;
    static constexpr int CollapseOpCount = 512;
    // Width and height of the redraw a collapsed flush yields.
    static constexpr int FullRedrawExtent = 0x3FFFFFFF;

    CTextRenderer();
    CTextRenderer(const CTextRenderer&) = delete;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    void DrawFrameStart();
    void DrawFrameEnd();
    // Width or height 0 adds nothing; a negative one (or a rectangle that
    // leaves the 32-bit range) is "Invalid arguments".
    void Redraw(int x, int y, int width, int height);
    void Move(int x, int y, int width, int height, int srcX, int srcY, bool invalidateSource);

    // Clears the frame-open and cursor-moved flags at the start of an
    // operation. A frame left open by a failed operation stays queued as it
    // is, unfinished.
    void Reset();
    void SetCursorMoved() { cursorMoved = true; }
    bool IsCursorMoved() const { return cursorMoved; }
    bool IsFrameStarted() const { return frameStarted; }

    // Merges every queued frame into the list read by GetDrawOpCount and
    // GetDrawOp, and empties the queue (a frame still open is consumed too:
    // no frame is open afterwards). A collapsed renderer yields one redraw
    // of every cell and is no longer collapsed.
    void FlushFrames();
    int GetDrawOpCount() const { return drawOps._GetCount(); }
    CDrawOp GetDrawOp(int i) const { return drawOps[i]; }

    // Drops every queued frame (also one still open: no frame is open
    // afterwards), ends a collapse and empties the merged list.
    void DiscardFrames();
    // The queue has collapsed: the next flush redraws everything.
    bool IsCollapsed() const { return collapsed; }
    // Queued frames, the open one included (while collapsed: the open one).
    int GetFrameCount() const { return collapsed ? (frameStarted ? 1 : 0) : frames._GetCount(); }

private:
    void CheckFrameStarted(const char* notStartedText) const;
    void AddToCurrentFrame(const CDrawOp& op, bool invalidateSource);

    bool frameStarted;
    tlib::TArray<CFrame> frames;
    // Index of the open frame in frames (always the last one); meaningful
    // only while frameStarted. An index, not a pointer: frames may move.
    int currentFrame;
    bool cursorMoved;
    tlib::TFastArray<CDrawOp> drawOps;
    bool collapsed;
    // Operations of the finished frames in the queue.
    int queuedOps;
    // While collapsed: the targets of the open frame's moves.
    std::vector<RectLib::CRect> collapsedMoves;
};

} // namespace Inkwell
