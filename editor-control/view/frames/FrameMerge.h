// The merge of queued frames into one ordered list of draw operations (the
// work behind CTextRenderer::FlushFrames).
//
// Two values are carried from frame to frame: the dirty region D (cells
// that must be repainted) and the move list, whose moves all read the
// window as it was before the first frame. Per frame, oldest first:
//  - each move's source is resolved against what earlier frames did: dirty
//    source cells are not moved (their destination becomes dirty), cells an
//    earlier move wrote are taken from where that move took them, the rest
//    from where they stand;
//  - the frame's redraws join D, except where the frame's own moves write;
//  - earlier moves are cut wherever this frame decided anew (its dirty cells
//    and its move targets), so that every cell has one supplier.
// Then the moves are ordered with a pending list and a stack: a move waits
// while a move still to come reads from its target; a move that would
// overwrite the source of a waiting move closes a cycle and is cut there,
// the cut cells becoming dirty. Moves onto themselves are left out. Last
// come the redraws of D.
//
// All move targets of the result are pairwise disjoint and disjoint from
// the redraws.
//
// The merge takes the frames at their word everywhere, also outside the
// view: content is followed through every cell a frame moved it to. So the
// frames must report every move, also one that lies wholly outside the
// view; otherwise a later frame that pulls those cells into view is
// resolved against content that is no longer there.
#pragma once

#include "base/TArray.h"
#include "base/TFastArray.h"
#include "editor-control/view/frames/CDrawOp.h"
#include "editor-control/view/frames/CFrame.h"

namespace Inkwell {

// Replaces result with the merge of frames (oldest first).
void MergeFrames(const tlib::TArray<CFrame>& frames, tlib::TFastArray<CDrawOp>& result);

} // namespace Inkwell
