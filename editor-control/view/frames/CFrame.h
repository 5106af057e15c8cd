// CFrame: the draw operations that one step of the editing engine reports,
// in the order they were added, with the cells its moves vacated.
//
// Within a frame every move reads the screen as it was before the frame,
// the targets of its moves are pairwise disjoint, and where a move's target
// and a redraw overlap the move supplies the cells.
//
// Copying a frame shares its operation list (copy on write) and copies the
// stale region.
#pragma once

#include "base/TFastArray.h"
#include "editor-control/view/frames/CDrawOp.h"
#include "editor-control/view/frames/CRectArea.h"

namespace Inkwell {

class CFrame {
public:
    // Appends op. A move whose target shares a cell with the target of a
    // move already in the frame fails with "CFrame::AddDrawOp() -
    // Overlapping draw op" and adds nothing. With invalidateSource the
    // source becomes stale; every target stops being stale.
    void AddDrawOp(const CDrawOp& op, bool invalidateSource);
    // Ends the frame: each rectangle of the stale region becomes a redraw at
    // the end of the list, and the stale region is emptied.
    void Finish();

    int GetDrawOpCount() const { return drawOps._GetCount(); }
    const CDrawOp& GetDrawOp(int i) const { return drawOps[i]; }

private:
    tlib::TFastArray<CDrawOp> drawOps;
    // Cells vacated by the frame's moves and not covered by any later
    // operation of the frame.
    RectLib::CRectArea staleArea;
};

} // namespace Inkwell
