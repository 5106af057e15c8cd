// The control's window-free input arithmetic: character routing, triple
// clicks, wheel notches, scroll-bar figures and scroll requests, the drag
// timer's overshoot and the wheel's target line.
#include "editor-control/view/CCharRouter.h"
#include "editor-control/view/CClickTracker.h"
#include "editor-control/view/CEditorWindowInput.h"
#include "editor-control/view/CWheelAccumulator.h"
#include "editor-control/view/ScrollFigures.h"

#include <gtest/gtest.h>

using namespace Inkwell;

namespace {

// One row of the routing table: the first fields fill an SCharInput and the rest are the expected
// result. Code and modifiers are compared only for Command rows, and code, times (the expected
// repeat) and shift only for Type rows, so the trailing zeros of Ignored and PassToDefault rows
// are never read.
struct SCharCase {
    const char* name;
    bool system;
    unsigned unit;
    bool shift, ctrl, alt, left;
    int repeat;
    ECharAction action;
    int code;
    fw::TShiftState modifiers;
    int times;
};

TEST(CharRouterTest, RoutesEachCombination) {
    const fw::TShiftState C = fw::ssCtrl, S = fw::ssShift, A = fw::ssAlt;
    // The rows pin down these rules: a repeat of 0 still types once; Ctrl with Alt acts as AltGr
    // for a printable unit, which is typed with shift kept, while a control code under Ctrl+Alt
    // stays a command carrying Ctrl alone; a held left button drops typing; system characters with
    // Alt are commands for brackets and go to default handling otherwise, even with the button
    // held.
    const SCharCase cases[] = {
        {"plain letter", false, 'a', false, false, false, false, 1, ECharAction::Type, 'a', 0, 1},
        {"repeat count types each", false, 'x', false, false, false, false, 3, ECharAction::Type,
         'x', 0, 3},
        {"repeat 0 still types once", false, 'x', false, false, false, false, 0, ECharAction::Type,
         'x', 0, 1},
        {"backspace", false, 8, false, false, false, false, 1, ECharAction::Type, 8, 0, 1},
        {"tab with shift", false, 9, true, false, false, false, 1, ECharAction::Type, 9, 0, 1},
        {"return", false, 13, false, false, false, false, 1, ECharAction::Type, 13, 0, 1},
        {"escape dropped", false, 27, false, false, false, false, 1, ECharAction::Ignored, 0, 0, 0},
        {"line feed dropped", false, 10, false, false, false, false, 1, ECharAction::Ignored, 0, 0,
         0},
        {"Ctrl+A command", false, 1, false, true, false, false, 1, ECharAction::Command, 1, C, 0},
        {"Ctrl+Shift+Z command", false, 26, true, true, false, false, 1, ECharAction::Command, 26,
         C | S, 0},
        {"Ctrl with printable code is a command", false, 'q', false, true, false, false, 1,
         ECharAction::Command, 'q', C, 0},
        {"AltGr @ is typed", false, '@', false, true, true, false, 1, ECharAction::Type, '@', 0, 1},
        {"AltGr euro is typed", false, 0x20AC, false, true, true, false, 1, ECharAction::Type,
         0x20AC, 0, 1},
        {"AltGr with shift keeps shift", false, '|', true, true, true, false, 1, ECharAction::Type,
         '|', 0, 1},
        {"Ctrl+Alt control code stays a command", false, 5, false, true, true, false, 1,
         ECharAction::Command, 5, C, 0},
        {"left button held ignores typing", false, 'a', false, false, false, true, 1,
         ECharAction::Ignored, 0, 0, 0},
        {"Alt+[ command", true, '[', false, false, true, false, 1, ECharAction::Command, '[', A, 0},
        {"Alt+} command", true, '}', true, false, true, false, 1, ECharAction::Command, '}', A, 0},
        {"Alt+F goes to the menus", true, 'f', false, false, true, false, 1,
         ECharAction::PassToDefault, 'f', 0, 0},
        {"Alt+[ with left button ignored", true, '[', false, false, true, true, 1,
         ECharAction::Ignored, 0, 0, 0},
        {"Alt+x with left button to default", true, 'x', false, false, true, true, 1,
         ECharAction::PassToDefault, 0, 0, 0},
    };
    // A fresh router per row, so a pending surrogate half cannot carry over from one row into the
    // next.
    for (const SCharCase& c : cases) {
        CCharRouter router;
        SCharInput in;
        in.system = c.system;
        in.unit = c.unit;
        in.shift = c.shift;
        in.ctrl = c.ctrl;
        in.alt = c.alt;
        in.leftButton = c.left;
        in.repeat = c.repeat;
        SCharRouting r = router.Route(in);
        EXPECT_EQ(r.action, c.action) << c.name;
        if (c.action == ECharAction::Command) {
            EXPECT_EQ(r.code, c.code) << c.name;
            EXPECT_EQ(r.modifiers, c.modifiers) << c.name;
        }
        if (c.action == ECharAction::Type) {
            EXPECT_EQ(r.code, c.code) << c.name;
            EXPECT_EQ(r.repeat, c.times) << c.name;
            EXPECT_EQ(r.shift, c.shift) << c.name;
        }
    }
}

SCharRouting Unit(CCharRouter& router, unsigned unit, bool ctrl = false, bool alt = false) {
    SCharInput in;
    in.unit = unit;
    in.ctrl = ctrl;
    in.alt = alt;
    return router.Route(in);
}

TEST(CharRouterTest, JoinsSurrogatePairsAndDropsLoneHalves) {
    CCharRouter router;
    EXPECT_EQ(Unit(router, 0xD83D).action, ECharAction::Pending);
    // 0xD83D and 0xDE00 join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    SCharRouting r = Unit(router, 0xDE00);
    EXPECT_EQ(r.action, ECharAction::Type);
    EXPECT_EQ(r.code, 0x1F600);
    // A lone low surrogate is dropped.
    EXPECT_EQ(Unit(router, 0xDC00).action, ECharAction::Ignored);
    // A high surrogate followed by a plain unit: the high half is dropped,
    // the unit is typed.
    EXPECT_EQ(Unit(router, 0xD800).action, ECharAction::Pending);
    r = Unit(router, 'b');
    EXPECT_EQ(r.action, ECharAction::Type);
    EXPECT_EQ(r.code, 'b');
    EXPECT_FALSE(router.HasPending());
    // Two highs: the second replaces the first.
    Unit(router, 0xD800);
    // Had 0xD800 been kept, 0xDFFF would give 0x103FF; 0xDBFF with 0xDFFF gives 0x10000 + (0x3FF
    // << 10) + 0x3FF = 0x10FFFF, the highest code point.
    Unit(router, 0xDBFF);
    r = Unit(router, 0xDFFF);
    EXPECT_EQ(r.code, 0x10FFFF);
    // A supplementary character typed with AltGr is text too.
    Unit(router, 0xD835, true, true);
    // Ctrl and Alt are both set, as AltGr reports them; 0xD835 with 0xDC00 gives 0x10000 + (0x35
    // << 10) = 0x1D400.
    r = Unit(router, 0xDC00, true, true);
    EXPECT_EQ(r.action, ECharAction::Type);
    EXPECT_EQ(r.code, 0x1D400);
    // Reset forgets a pending half.
    Unit(router, 0xD800);
    router.Reset();
    EXPECT_EQ(Unit(router, 0xDC00).action, ECharAction::Ignored);
}

// Time counts from the double click and distance from the first press: with elapsed 500 the third
// press comes 600 ticks after the first yet is a triple, and (104, 46) lies 4 pixels each way from
// (100, 50). The arguments 500, 4, 4 are these limits, both inclusive.
TEST(ClickTrackerTest, TripleClickNeedsTimeAndDistanceOfTheFirstPress) {
    struct SCase {
        const char* name;
        DWORD elapsed;
        int dx, dy;
        bool triple;
    } cases[] = {
        {"same place at once", 0, 0, 0, true}, {"time bound inclusive", 500, 0, 0, true},
        {"one tick late", 501, 0, 0, false},   {"distance bound inclusive", 10, 4, -4, true},
        {"too far right", 10, 5, 0, false},    {"too far up", 10, 0, -5, false},
    };
    for (const SCase& c : cases) {
        CClickTracker t;
        EXPECT_FALSE(t.Press(100, 50, 1000, 500, 4, 4)) << c.name;
        t.DoubleClick(1100);
        EXPECT_TRUE(t.IsDoubleClickPending());
        EXPECT_EQ(t.Press(100 + c.dx, 50 + c.dy, 1100 + c.elapsed, 500, 4, 4), c.triple) << c.name;
        EXPECT_FALSE(t.IsDoubleClickPending()) << c.name;
        // A triple click records no position; a plain press does.
        EXPECT_EQ(t.LastPressX(), c.triple ? 100 : 100 + c.dx) << c.name;
    }
}

TEST(ClickTrackerTest, DoubleClickKeepsThePressPositionAndTheClockMayWrap) {
    CClickTracker t;
    // Times sit near the top of the 32-bit tick range: the third press at 0x10 is 0x20 = 32 ticks
    // after the double click at 0xFFFFFFF0 in wrapped unsigned arithmetic and 2 pixels from (10,
    // 10) each way, so it is a triple.
    t.Press(10, 10, 0xFFFFFF00u, 500, 4, 4);
    // The double click arrives 20 px away: it does not move the position.
    t.DoubleClick(0xFFFFFFF0u);
    EXPECT_EQ(t.LastPressX(), 10);
    // The tick counter wrapped between the double click and the third press.
    EXPECT_TRUE(t.Press(12, 12, 0x00000010u, 500, 4, 4));
    // Focus gain clears a pending double click.
    t.Press(10, 10, 0, 500, 4, 4);
    t.DoubleClick(10);
    // ClearPending forgets the double click, so a press 10 ticks later at the same place is a
    // plain press.
    t.ClearPending();
    EXPECT_FALSE(t.Press(10, 10, 20, 500, 4, 4));
}

TEST(WheelAccumulatorTest, WholeNotchesWithAccumulatedRemainders) {
    CWheelAccumulator w;
    // One notch is 120 units and a positive delta gives negative notches: 60 + 60 returns -1 with
    // nothing left over.
    EXPECT_EQ(w.Add(60), 0);
    EXPECT_EQ(w.Add(60), -1);
    EXPECT_EQ(w.Remainder(), 0);
    EXPECT_EQ(w.Add(-240), 2);
    EXPECT_EQ(w.Add(120), -1);
    // -130 gives one notch, returned as 1, and keeps -10 for later.
    EXPECT_EQ(w.Add(-130), 1);
    EXPECT_EQ(w.Remainder(), -10);
    // Turning the other way drops the rest.
    EXPECT_EQ(w.Add(110), 0);
    EXPECT_EQ(w.Remainder(), 110);
    // 110 + 10 = 120 completes a notch in the new direction; keeping the -10 would have left only
    // 110.
    EXPECT_EQ(w.Add(10), -1);
    // Many small steps of a high-resolution wheel.
    int notches = 0;
    // 24 × -15 = -360, three notches, each returned as the running sum passes another 120.
    for (int i = 0; i < 24; ++i)
        notches += w.Add(-15);
    EXPECT_EQ(notches, 3);
    w.Reset();
    EXPECT_EQ(w.Add(60), 0);
}

TEST(ScrollFiguresTest, BarsAndExtents) {
    // Horizontal: the end of the widest line can reach the middle of the view.
    SScrollBarFigures h = HorzScrollFigures(512, 61, 7);
    // For a page of 61 columns the maximum is 512 + 31 - 1 = 542; page and position come back as
    // given.
    EXPECT_EQ(h.max, 512 + (61 - 30) - 1);
    EXPECT_EQ(h.page, 61);
    EXPECT_EQ(h.pos, 7);
    EXPECT_EQ(HorzScrollExtent(100, 0), 100);
    // Vertical: the last line can reach the top.
    SScrollBarFigures v = VertScrollFigures(1000, 20, 3);
    // 1000 + 20 - 2 = 1018; the same formula holds at a hundred million lines below.
    EXPECT_EQ(v.max, 1000 + 20 - 2);
    EXPECT_EQ(v.page, 20);
    EXPECT_EQ(v.pos, 3);
    EXPECT_EQ(VertScrollFigures(0, 20, 0).max, 18); // page > range: disabled
    EXPECT_EQ(VertScrollFigures(100000000, 50, 99999999).max, 100000048);
}

TEST(ScrollFiguresTest, RequestPositions) {
    struct SCase {
        int request, position, page, track;
        bool act;
        int result;
        bool clamp;
    } cases[] = {
        {SB_LINEUP, 5, 10, 0, true, 4, false},
        {SB_LINEDOWN, 5, 10, 0, true, 6, false},
        {SB_PAGEUP, 5, 10, 0, true, -5, true},
        {SB_PAGEDOWN, 5, 10, 0, true, 15, true},
        {SB_THUMBTRACK, 5, 10, 70000, true, 70000, true},
        {SB_THUMBPOSITION, 5, 10, 70000, false, 0, false},
        {SB_TOP, 5, 10, 0, false, 0, false},
        {SB_BOTTOM, 5, 10, 0, false, 0, false},
        {SB_ENDSCROLL, 5, 10, 0, false, 0, false},
    };
    for (const SCase& c : cases) {
        // Line requests move by one and need no clamp; page requests move by the page, to -5 or 15
        // here, and ask the caller to clamp; a thumb track returns its track value whole even
        // above 65535. Thumb position, top, bottom and end scroll return act false, so their other
        // fields are not checked.
        SScrollRequest r = ScrollRequestPosition(c.request, c.position, c.page, c.track);
        EXPECT_EQ(r.act, c.act) << c.request;
        if (c.act) {
            EXPECT_EQ(r.position, c.result) << c.request;
            EXPECT_EQ(r.clamp, c.clamp) << c.request;
        }
    }
}

TEST(DragArithmeticTest, OvershootStepsOfTheDragTimer) {
    struct SCase {
        const char* name;
        int p, size, step, ticks;
        int expectSteps[4];
    } cases[] = {
        // 10 px left: one column on every third tick (30 > 25).
        {"10 left", -10, 100, 25, 4, {0, 0, -1, 0}},
        // 60 px above: one line every tick (60 > 50).
        {"60 above", -60, 100, 50, 3, {-1, -1, -1}},
        // Exactly one step is not enough: it must be passed.
        {"25 left", -25, 100, 25, 2, {0, -2}},
        // Right of the area: p = width counts as 1 pixel outside.
        {"1 right", 100, 100, 25, 4, {0, 0, 0, 0}},
        {"40 right", 139, 100, 25, 2, {1, 1}},
        {"inside", 50, 100, 25, 2, {0, 0}},
    };
    // The overshoot sum is kept across ticks; once it passes the step it yields sum / step steps,
    // negative to the left or above, and starts over: 10 px left sums 10, 20, 30 and 30 > 25
    // yields -1 on the third tick; 25 left yields 0, then 50 gives -2; 40 right yields 1 on every
    // tick, so nothing is carried past a step.
    for (const SCase& c : cases) {
        int overshoot = 0;
        for (int t = 0; t < c.ticks; ++t)
            EXPECT_EQ(DragOvershootStep(c.p, c.size, c.step, overshoot), c.expectSteps[t])
                << c.name << " tick " << t;
    }
    // Changing side resets the sum.
    int overshoot = 0;
    // -20 left is stored negative; 110 with a size of 100 is 11 pixels past the edge (p = size
    // counts as 1), and the change of side replaces -20 instead of adding to it.
    DragOvershootStep(-20, 100, 25, overshoot);
    EXPECT_EQ(overshoot, -20);
    DragOvershootStep(110, 100, 25, overshoot);
    EXPECT_EQ(overshoot, 11);
}

TEST(DragArithmeticTest, WheelTargetLineClamps) {
    // The line moves by notches × lines per notch, 10 + (-3 × 3) = 1, and is clamped to 0 and to
    // the last line: 95 + 9 = 104 becomes 99 of 100.
    EXPECT_EQ(WheelTargetLine(10, -3, 3, 100), 1);
    EXPECT_EQ(WheelTargetLine(10, -4, 3, 100), 0);
    EXPECT_EQ(WheelTargetLine(95, 3, 3, 100), 99);
    // With no lines the result is 0, and a product far past int's range still clamps to 999.
    EXPECT_EQ(WheelTargetLine(0, 5, 3, 0), 0);
    EXPECT_EQ(WheelTargetLine(0, 0x7FFFFFFF, 0x7FFF, 1000), 999);
}

} // namespace
