#include "editor-control/view/frames/CTextRenderer.h"

#include "DrawOpFormat.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

using Inkwell::CTextRenderer;

namespace {

const int W = 80;

// Builds frames the way the editing engine reports them: whole-line moves
// with invalidated sources and whole-line redraws.
class FrameWriter {
public:
    explicit FrameWriter(CTextRenderer& renderer) : r(renderer) {}
    FrameWriter& Start() {
        r.DrawFrameStart();
        return *this;
    }
    FrameWriter& MoveLines(int from, int to, int count) {
        r.Move(0, to, W, count, 0, from, true);
        return *this;
    }
    FrameWriter& RedrawLines(int first, int count) {
        r.Redraw(0, first, W, count);
        return *this;
    }
    void End() { r.DrawFrameEnd(); }

private:
    CTextRenderer& r;
};

Ops Flushed(CTextRenderer& r) {
    r.FlushFrames();
    return OpsOf(r);
}

} // namespace

TEST(CTextRenderer, FramesMergeAsTheEditingEngineExpects) {
    struct Case {
        const char* name;
        std::function<void(FrameWriter&)> frames;
        Ops expected;
    } cases[] = {
        {"nothing reported", [](FrameWriter&) {}, {}},
        {"an empty frame", [](FrameWriter& f) { f.Start().End(); }, {}},
        {"lines pushed down by one",
         [](FrameWriter& f) { f.Start().MoveLines(10, 11, 10).End(); },
         {"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}},
        {"two shifts by one become one shift by two",
         [](FrameWriter& f) {
             f.Start().MoveLines(10, 11, 10).End();
             f.Start().MoveLines(11, 12, 10).End();
         },
         {"move (0,12 80x10) <- (0,10)", "redraw (0,10 80x2)"}},
        {"stale content is not moved; its destination is redrawn",
         [](FrameWriter& f) {
             f.Start().RedrawLines(5, 1).End();
             f.Start().MoveLines(3, 13, 5).End();
         },
         {"move (0,16 80x2) <- (0,6)", "move (0,13 80x2) <- (0,3)", "redraw (0,3 80x5)",
          "redraw (0,15 80x1)"}},
        {"a move target wins over a redraw of the same frame reported before it",
         [](FrameWriter& f) { f.Start().RedrawLines(15, 1).MoveLines(10, 11, 10).End(); },
         {"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}},
        {"a move target wins over a redraw of the same frame reported after it",
         [](FrameWriter& f) { f.Start().MoveLines(10, 11, 10).RedrawLines(15, 1).End(); },
         {"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}},
        {"a redraw of a later frame cuts an earlier move",
         [](FrameWriter& f) {
             f.Start().MoveLines(10, 11, 10).End();
             f.Start().RedrawLines(15, 1).End();
         },
         {"move (0,16 80x5) <- (0,15)", "move (0,11 80x4) <- (0,10)", "redraw (0,10 80x1)",
          "redraw (0,15 80x1)"}},
        {"two blocks exchanged form a cycle that is cut and redrawn",
         [](FrameWriter& f) { f.Start().MoveLines(0, 10, 5).MoveLines(10, 0, 5).End(); },
         {"move (0,0 80x5) <- (0,10)", "redraw (0,10 80x5)"}},
        {"a line deleted, then one inserted above it",
         [](FrameWriter& f) {
             f.Start().MoveLines(6, 5, 20).RedrawLines(4, 1).End();
             f.Start().MoveLines(2, 3, 23).RedrawLines(2, 1).End();
         },
         // Lines 6-25 went up one line and came back: they stay where they
         // are, with no move onto themselves; 3-4 show the old 2-3.
         {"move (0,3 80x2) <- (0,2)", "redraw (0,2 80x1)", "redraw (0,5 80x1)"}},
        {"lines pushed down and pulled back up keep their pixels",
         [](FrameWriter& f) {
             f.Start().MoveLines(14, 15, 7).End();
             f.Start().MoveLines(15, 14, 7).End();
         },
         // Line 14 went to 15 and came back; only the line the second move
         // vacated is left to redraw.
         {"redraw (0,21 80x1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextRenderer r;
        r.Reset();
        FrameWriter writer(r);
        c.frames(writer);
        EXPECT_EQ(Flushed(r), c.expected);
        EXPECT_EQ(r.GetFrameCount(), 0);
        // The queue is empty now: the next flush yields nothing.
        EXPECT_EQ(Flushed(r), Ops{});
    }
}

// The frames the editing engine reports for a modify block of eight line
// edits on a text of 14 empty lines and "a", in a view of lines 0-14 and
// 28 columns (moves are 512 cells wide, the widest width). Each edit moves
// every line below it, also when the move lies wholly below the view (the
// fifth edit, an empty line inserted at line 14, moves lines 15-16 to
// 16-17). The "a" goes from line 14 to 15: the merged list must redraw line
// 14 and not leave it as it was; a move of lines 15-16 left out would have
// had the merge take line 14 from itself.
TEST(CTextRenderer, TheFramesOfAModifyBlockOfLineEdits) {
    struct SCall {
        bool move;
        int x, y, width, height, srcY;
    };
    const std::vector<std::vector<SCall>> frames = {
        {{false, 0, 13, 28, 1, 0}, {false, 0, 14, 28, 1, 0}, {true, 0, 15, 512, 1, 14}},
        {{false, 0, 12, 28, 1, 0}, {false, 0, 13, 28, 1, 0}, {true, 0, 14, 512, 3, 13}},
        {{false, 0, 12, 28, 1, 0}, {false, 0, 13, 28, 1, 0}, {true, 0, 14, 512, 4, 13}},
        {{false, 0, 13, 28, 1, 0}, {false, 0, 12, 28, 1, 0}, {true, 0, 13, 512, 4, 14}},
        {{false, 0, 14, 28, 1, 0}, {false, 0, 15, 28, 1, 0}, {true, 0, 16, 512, 2, 15}},
        {{false, 0, 11, 512, 1, 0},
         {false, 0, 12, 28, 1, 0},
         {false, 0, 10, 28, 1, 0},
         {true, 0, 11, 512, 5, 13}},
        {{false, 0, 6, 28, 1, 0}, {false, 0, 7, 28, 1, 0}, {true, 0, 8, 512, 9, 7}},
        {{false, 0, 14, 28, 1, 0}, {false, 0, 13, 28, 1, 0}, {true, 0, 14, 512, 2, 15}},
    };
    CTextRenderer r;
    r.Reset();
    for (const std::vector<SCall>& frame : frames) {
        r.DrawFrameStart();
        for (const SCall& c : frame) {
            if (c.move)
                r.Move(c.x, c.y, c.width, c.height, c.x, c.srcY, true);
            else
                r.Redraw(c.x, c.y, c.width, c.height);
        }
        r.DrawFrameEnd();
    }
    EXPECT_EQ(Flushed(r),
              (Ops{"move (0,15 512x1) <- (0,14)", "move (28,11 484x1) <- (28,10)",
                   "move (0,8 512x3) <- (0,7)", "redraw (0,6 28x1)", "redraw (0,7 512x1)",
                   "redraw (0,11 28x1)", "redraw (0,12 512x1)", "redraw (0,13 28x1)",
                   "redraw (0,14 512x1)", "redraw (0,16 512x2)"}));
}

TEST(CTextRenderer, MisuseFailsWithTheExactTexts) {
    CTextRenderer r;
    EXPECT_EQ(FailureOf([&] { r.DrawFrameEnd(); }),
              "CTextRenderer::DrawFrameStart() - Frame not started");
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, 1, 1); }),
              "CTextRenderer::Redraw() - Frame not started");
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, -1, 1); }),
              "CTextRenderer::Redraw() - Frame not started");
    EXPECT_EQ(FailureOf([&] { r.Move(0, 0, 1, 1, 0, 1, true); }),
              "CTextRenderer::Move() - Frame not started");

    r.DrawFrameStart();
    EXPECT_EQ(FailureOf([&] { r.DrawFrameStart(); }),
              "CTextRenderer::DrawFrameStart() - Frame already started");
    const char* redrawInvalid = "CTextRenderer::Redraw() - Invalid arguments";
    const char* moveInvalid = "CTextRenderer::Move() - Invalid arguments";
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, -1, 1); }), redrawInvalid);
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, 1, -1); }), redrawInvalid);
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, -1, 0); }), redrawInvalid);
    EXPECT_EQ(FailureOf([&] { r.Redraw(INT_MAX - 5, 0, 10, 1); }), redrawInvalid);
    EXPECT_EQ(FailureOf([&] { r.Move(0, 0, -2, 1, 0, 1, true); }), moveInvalid);
    EXPECT_EQ(FailureOf([&] { r.Move(0, 0, 0, -1, 0, 1, true); }), moveInvalid);
    EXPECT_EQ(FailureOf([&] { r.Move(0, 0, 5, 5, 0, INT_MAX - 2, true); }), moveInvalid);

    r.Move(0, 10, W, 5, 0, 0, true);
    EXPECT_EQ(FailureOf([&] { r.Move(70, 14, 20, 1, 0, 40, true); }),
              "CFrame::AddDrawOp() - Overlapping draw op");
    // Zero sizes add nothing.
    r.Redraw(3, 3, 0, 5);
    r.Redraw(3, 3, 5, 0);
    r.Move(0, 30, 0, 5, 0, 40, true);
    r.Move(0, 30, 5, 0, 0, 40, true);
    r.DrawFrameEnd();
    // Only the first move, and the lines it vacated, survive the failures.
    EXPECT_EQ(Flushed(r), (Ops{"move (0,10 80x5) <- (0,0)", "redraw (0,0 80x5)"}));
}

TEST(CTextRenderer, ResetClearsTheFlagsButKeepsAnOpenFrameQueuedUnfinished) {
    CTextRenderer r;
    r.SetCursorMoved();
    r.DrawFrameStart();
    r.Move(0, 11, W, 10, 0, 10, true);
    // The operation failed here; the next one starts with Reset.
    r.Reset();
    EXPECT_FALSE(r.IsCursorMoved());
    EXPECT_FALSE(r.IsFrameStarted());
    EXPECT_EQ(r.GetFrameCount(), 1);
    r.DrawFrameStart();
    r.Redraw(0, 30, W, 1);
    r.DrawFrameEnd();
    // The unfinished frame keeps its move but never redraws the vacated line.
    EXPECT_EQ(Flushed(r), (Ops{"move (0,11 80x10) <- (0,10)", "redraw (0,30 80x1)"}));
    r.SetCursorMoved();
    EXPECT_TRUE(r.IsCursorMoved());
}

TEST(CTextRenderer, FlushConsumesAFrameLeftOpen) {
    CTextRenderer r;
    r.DrawFrameStart();
    r.Redraw(0, 1, W, 1);
    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,1 80x1)"}));
    EXPECT_FALSE(r.IsFrameStarted());
    EXPECT_EQ(FailureOf([&] { r.DrawFrameEnd(); }),
              "CTextRenderer::DrawFrameStart() - Frame not started");
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, 1, 1); }),
              "CTextRenderer::Redraw() - Frame not started");
}

TEST(CTextRenderer, TheMergedListLastsUntilTheNextFlush) {
    CTextRenderer r;
    FrameWriter(r).Start().RedrawLines(3, 2).End();
    r.FlushFrames();
    FrameWriter(r).Start().RedrawLines(7, 1).End();
    EXPECT_EQ(OpsOf(r), (Ops{"redraw (0,3 80x2)"}));
    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,7 80x1)"}));
}

TEST(CTextRenderer, ALongQueueCollapsesIntoOneRedrawOfEverything) {
    CTextRenderer r;
    FrameWriter f(r);
    for (int i = 0; i < CTextRenderer::CollapseFrameCount; ++i)
        f.Start().MoveLines(i, i + 1, 100).RedrawLines(i, 1).End();
    EXPECT_FALSE(r.IsCollapsed());
    EXPECT_EQ(r.GetFrameCount(), CTextRenderer::CollapseFrameCount);
    f.Start().MoveLines(200, 201, 100).End();
    EXPECT_TRUE(r.IsCollapsed());
    EXPECT_EQ(r.GetFrameCount(), 0);

    // While collapsed, frames are checked as always but not kept.
    f.Start().MoveLines(0, 10, 5);
    EXPECT_EQ(FailureOf([&] { r.Move(0, 12, W, 1, 0, 50, true); }),
              "CFrame::AddDrawOp() - Overlapping draw op");
    EXPECT_EQ(FailureOf([&] { r.DrawFrameStart(); }),
              "CTextRenderer::DrawFrameStart() - Frame already started");
    EXPECT_EQ(r.GetFrameCount(), 1);
    f.End();
    EXPECT_EQ(r.GetFrameCount(), 0);
    EXPECT_TRUE(r.IsCollapsed());

    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,0 1073741823x1073741823)"}));
    EXPECT_FALSE(r.IsCollapsed());
    // Afterwards frames merge as usual again.
    f.Start().MoveLines(10, 11, 10).End();
    EXPECT_EQ(Flushed(r), (Ops{"move (0,11 80x10) <- (0,10)", "redraw (0,10 80x1)"}));
}

// A collapsed renderer keeps only the open frame's moves for the overlap
// check: they must not outlive their frame (its end, a failed operation's
// reset, a flush or a discard).
TEST(CTextRenderer, WhileCollapsedTheOverlapCheckCoversOneFrameOnly) {
    CTextRenderer r;
    FrameWriter f(r);
    for (int i = 0; i <= CTextRenderer::CollapseFrameCount; ++i)
        f.Start().MoveLines(i, i + 1, 100).End();
    ASSERT_TRUE(r.IsCollapsed());
    for (int i = 0; i < 3; ++i)
        f.Start().MoveLines(10, 11, 20).RedrawLines(10, 1).End();
    f.Start().MoveLines(10, 11, 20);
    r.Reset();
    f.Start().MoveLines(10, 11, 20).MoveLines(40, 41, 5);
    EXPECT_EQ(FailureOf([&] { r.Move(0, 30, W, 1, 0, 60, true); }),
              "CFrame::AddDrawOp() - Overlapping draw op");
    f.End();
    EXPECT_TRUE(r.IsCollapsed());
    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,0 1073741823x1073741823)"}));
    // Merged as usual afterwards, the old moves forgotten.
    f.Start().MoveLines(10, 11, 20).End();
    EXPECT_EQ(Flushed(r), (Ops{"move (0,11 80x20) <- (0,10)", "redraw (0,10 80x1)"}));
}

TEST(CTextRenderer, ManyOperationsCollapseTheQueueToo) {
    CTextRenderer r;
    r.DrawFrameStart();
    for (int i = 0; i <= CTextRenderer::CollapseOpCount; ++i)
        r.Redraw(i % 7, i, 1, 1);
    EXPECT_FALSE(r.IsCollapsed());
    r.DrawFrameEnd();
    EXPECT_TRUE(r.IsCollapsed());
    EXPECT_EQ(Flushed(r).size(), 1u);
}

TEST(CTextRenderer, ACollapseDropsAFrameAFailedOperationLeftOpen) {
    CTextRenderer r;
    FrameWriter f(r);
    for (int i = 0; i <= CTextRenderer::CollapseFrameCount; ++i)
        f.Start().RedrawLines(i, 1).End();
    ASSERT_TRUE(r.IsCollapsed());
    f.Start().RedrawLines(1, 1);
    r.Reset();
    f.Start().RedrawLines(2, 1);
    EXPECT_EQ(r.GetFrameCount(), 1);
    f.End();
    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,0 1073741823x1073741823)"}));
}

TEST(CTextRenderer, DiscardDropsTheQueueTheMergedListAndACollapse) {
    CTextRenderer r;
    FrameWriter f(r);
    f.Start().RedrawLines(1, 1).End();
    r.FlushFrames();
    f.Start().MoveLines(10, 11, 10).End();
    f.Start().RedrawLines(3, 1);
    r.DiscardFrames();
    EXPECT_EQ(r.GetFrameCount(), 0);
    EXPECT_EQ(r.GetDrawOpCount(), 0);
    // The frame that was open is gone too.
    EXPECT_FALSE(r.IsFrameStarted());
    EXPECT_EQ(FailureOf([&] { r.Redraw(0, 0, 1, 1); }),
              "CTextRenderer::Redraw() - Frame not started");
    EXPECT_EQ(Flushed(r), Ops{});

    for (int i = 0; i <= CTextRenderer::CollapseFrameCount; ++i)
        f.Start().RedrawLines(i, 1).End();
    ASSERT_TRUE(r.IsCollapsed());
    r.DiscardFrames();
    EXPECT_FALSE(r.IsCollapsed());
    EXPECT_EQ(Flushed(r), Ops{});
    // Frames reported after a discard are merged as usual.
    f.Start().RedrawLines(4, 2).End();
    EXPECT_EQ(Flushed(r), (Ops{"redraw (0,4 80x2)"}));
}
