#include "editor-control/view/frames/CFrame.h"

#include "DrawOpFormat.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using Inkwell::CDrawOp;
using Inkwell::CFrame;

namespace {

const int W = 80; // the width of a line move, in cells

CDrawOp Lines(int first, int count) {
    return CDrawOp::MakeRedraw(0, first, W, count);
}

CDrawOp MoveLines(int from, int to, int count) {
    return CDrawOp::MakeMove(0, to, W, count, 0, from);
}

} // namespace

TEST(CFrame, FinishRedrawsTheLinesAMoveVacated) {
    CFrame frame;
    frame.AddDrawOp(MoveLines(10, 11, 10), true);
    frame.Finish();
    EXPECT_EQ(OpsOf(frame), (Ops{"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}));
}

TEST(CFrame, ALaterOperationCoveringTheVacatedCellsLeavesNothingToRedraw) {
    CFrame frame;
    frame.AddDrawOp(MoveLines(10, 11, 10), true);
    frame.AddDrawOp(Lines(10, 1), false);
    frame.Finish();
    EXPECT_EQ(OpsOf(frame), (Ops{"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}));

    // A later move whose target covers the vacated line supplies it.
    CFrame moved;
    moved.AddDrawOp(MoveLines(10, 11, 10), true);
    moved.AddDrawOp(MoveLines(30, 10, 1), false);
    moved.Finish();
    EXPECT_EQ(OpsOf(moved), (Ops{"move (0,11 80x10) <- (0,10)", "move (0,10 80x1) <- (0,30)"}));
}

TEST(CFrame, AnOperationBeforeTheMoveDoesNotHideItsVacatedCells) {
    CFrame frame;
    frame.AddDrawOp(Lines(10, 1), false);
    frame.AddDrawOp(MoveLines(10, 11, 10), true);
    frame.Finish();
    EXPECT_EQ(OpsOf(frame),
              (Ops{"redraw (0,10 80x1)", "move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}));
}

TEST(CFrame, AStaleRegionOfSeveralRectanglesGivesOneRedrawEach) {
    CFrame frame;
    // Lines 0-9 of columns 0-19 move right by 5: columns 0-4 are vacated.
    frame.AddDrawOp(CDrawOp::MakeMove(5, 0, 20, 10, 0, 0), true);
    // Lines 20-22 move up to 15-17, vacating 20-22, of which a later
    // redraw covers 21.
    frame.AddDrawOp(MoveLines(20, 15, 3), true);
    frame.AddDrawOp(Lines(21, 1), false);
    frame.Finish();
    EXPECT_EQ(OpsOf(frame),
              (Ops{"move (5,0 20x10) <- (0,0)", "move (0,15 80x3) <- (0,20)", "redraw (0,21 80x1)",
                   "redraw (0,0 5x10)", "redraw (0,20 80x1)", "redraw (0,22 80x1)"}));
}

TEST(CFrame, MovesWithoutInvalidationLeaveTheirSourcesAlone) {
    CFrame frame;
    frame.AddDrawOp(MoveLines(10, 11, 10), false);
    frame.Finish();
    EXPECT_EQ(OpsOf(frame), (Ops{"move (0,11 80x10) <- (0,10)"}));
}

TEST(CFrame, MoveTargetsMustNotOverlapWhileSourcesAndRedrawsMay) {
    CFrame frame;
    frame.AddDrawOp(MoveLines(0, 10, 5), true);
    frame.AddDrawOp(MoveLines(2, 20, 5), true);  // source overlaps the first's
    frame.AddDrawOp(MoveLines(12, 30, 2), true); // source overlaps a target
    frame.AddDrawOp(Lines(11, 20), false);       // redraw over everything
    frame.AddDrawOp(Lines(11, 20), false);
    const Ops before = OpsOf(frame);
    EXPECT_EQ(FailureOf([&] { frame.AddDrawOp(MoveLines(40, 14, 1), true); }),
              "CFrame::AddDrawOp() - Overlapping draw op");
    // Nothing was added, and the refused move's source did not become stale.
    EXPECT_EQ(OpsOf(frame), before);
    frame.Finish();
    Ops expected = before;
    expected.push_back("redraw (0,0 80x7)");
    EXPECT_EQ(OpsOf(frame), expected);
    // Side by side is not overlapping.
    CFrame sides;
    sides.AddDrawOp(CDrawOp::MakeMove(0, 0, 10, 5, 0, 10), false);
    sides.AddDrawOp(CDrawOp::MakeMove(10, 0, 10, 5, 10, 10), false);
    EXPECT_EQ(sides.GetDrawOpCount(), 2);
}

TEST(CFrame, CopiesShareTheListUntilOneChanges) {
    CFrame frame;
    frame.AddDrawOp(MoveLines(0, 1, 3), true);
    CFrame copy = frame;
    copy.Finish();
    EXPECT_EQ(OpsOf(frame), (Ops{"move (0,1 80x3) <- (0,0)"}));
    EXPECT_EQ(OpsOf(copy), (Ops{"move (0,1 80x3) <- (0,0)", "redraw (0,0 80x1)"}));
    frame.Finish();
    EXPECT_EQ(OpsOf(frame), OpsOf(copy));
}
