// CWindowLayout and CWindowArea with recording inputs and outputs: the
// geometry table, the uncovered region, presentation, routing, focus, the
// capture and the timers with their exact failure texts, and the window
// paint.
#include "PaintTestSupport.h"
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/view/CWindowInput.h"
#include "editor-control/view/CWindowOutput.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InkwellTest {
namespace {

using Inkwell::CWindowArea;
using Inkwell::EAreaRole;
using Inkwell::IWindowArea;
using RectLib::CRect;
using RectLib::RectWH;

// Where Note writes. The area factories in SetUp are captureless lambdas, so the inputs and
// outputs they create reach the fixture's notes only through this pointer; while it is null every
// note is dropped.
std::vector<std::string>* journal = nullptr;

void Note(const std::string& s) {
    if (journal)
        journal->push_back(s);
}

// Indexed by the role's integer value, so the order is assumed to follow EAreaRole's and the role
// must lie in 0..3.
const char* Name(int role) {
    static const char* names[] = {"margin", "editor", "search", "goto"};
    return names[role];
}

// Notes each event with the area-relative coordinates it receives. MouseDown takes the capture
// unless captureOnPress is cleared, and MouseUp gives it back only while the area holds it and
// releaseOnUp is set, so tests can leave a capture hanging; MouseMove also runs the base handler.
class RecordingInput : public Inkwell::CWindowInput {
public:
    explicit RecordingInput(int role) : role(role) {}
    void MouseDown(IWindowArea* area, fw::TMouseButton, fw::TShiftState, int x, int y) override {
        Note(std::string(Name(role)) + " down " + std::to_string(x) + "," + std::to_string(y));
        if (captureOnPress)
            area->CaptureMouse();
    }
    void MouseUp(IWindowArea* area, fw::TMouseButton, int x, int y) override {
        Note(std::string(Name(role)) + " up " + std::to_string(x) + "," + std::to_string(y));
        if (area->HasMouseCapture() && releaseOnUp)
            area->ReleaseMouse();
    }
    void MouseMove(IWindowArea* area, fw::TShiftState shift, int x, int y) override {
        Note(std::string(Name(role)) + " move " + std::to_string(x) + "," + std::to_string(y));
        CWindowInput::MouseMove(area, shift, x, y);
    }
    void DoubleClick(IWindowArea*, fw::TMouseButton, int x, int y) override {
        Note(std::string(Name(role)) + " double " + std::to_string(x) + "," + std::to_string(y));
    }
    void MouseWheel(IWindowArea*, int notches, int, fw::TShiftState) override {
        Note(std::string(Name(role)) + " wheel " + std::to_string(notches));
    }
    void Timer(IWindowArea*) override { Note(std::string(Name(role)) + " timer"); }
    void KeyDown(int key, fw::TShiftState) override {
        Note(std::string(Name(role)) + " key " + std::to_string(key));
    }
    void Char(int c, bool) override {
        Note(std::string(Name(role)) + " char " + std::to_string(c));
    }
    void CharCommand(fw::TShiftState, int c) override {
        Note(std::string(Name(role)) + " command " + std::to_string(c));
    }
    void FocusGained(IWindowArea*) override { Note(std::string(Name(role)) + " input focus"); }
    void FocusLost(IWindowArea*) override { Note(std::string(Name(role)) + " input blur"); }
    bool captureOnPress = true;
    bool releaseOnUp = true;
    int role;
};

// Notes each call. PaintAll fills the whole back canvas with 0x102030 plus the role, a different
// colour per area, and Resize repaints through it so every resize leaves a fully painted back
// canvas; the focus handlers keep the base behaviour.
class RecordingOutput : public Inkwell::CWindowOutput {
public:
    explicit RecordingOutput(int role) : role(role) {}
    void PrepareCanvas(Inkwell::ICanvas*) override { Note(std::string(Name(role)) + " prepare"); }
    void PaintAll(IWindowArea* area) override {
        Note(std::string(Name(role)) + " paint");
        area->GetBackCanvas()->SetBrushColor(0x102030 + role);
        area->GetBackCanvas()->FillRect(fw::TRect(0, 0, area->GetWidth(), area->GetHeight()));
    }
    void Resize(IWindowArea* area, int w, int h, int ow, int oh) override {
        Note(std::string(Name(role)) + " resize " + std::to_string(w) + "x" + std::to_string(h) +
             " from " + std::to_string(ow) + "x" + std::to_string(oh));
        PaintAll(area);
    }
    void ViewChanged(IWindowArea*, int dx, int dy, bool modeChanged,
                     Inkwell::INKEditMode) override {
        Note(std::string(Name(role)) + " view " + std::to_string(dx) + "," + std::to_string(dy) +
             (modeChanged ? " mode" : ""));
    }
    void FocusGained(IWindowArea* area) override {
        Note(std::string(Name(role)) + " output focus");
        CWindowOutput::FocusGained(area);
    }
    void FocusLost(IWindowArea* area) override {
        Note(std::string(Name(role)) + " output blur");
        CWindowOutput::FocusLost(area);
    }
    int role;
};

// Returns the message of a thrown fw::Exception or tlib::TException, the wide one narrowed by
// copying each unit into a char, which keeps the ASCII texts compared here; an empty text means
// neither was thrown, and any other exception propagates.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const fw::Exception& e) {
        return e.Message();
    } catch (const tlib::TException& e) {
        std::wstring w = e.GetMessage();
        return std::string(w.begin(), w.end());
    }
    return "";
}

class LayoutTest : public ::testing::Test {
protected:
    // journal must point at notes before Start creates any area. The margin gets no input at all,
    // so mouse events over it reach nothing; every other role gets a RecordingInput.
    void SetUp() override {
        journal = &notes;
        c.parts.inputs = [](EAreaRole role) -> Inkwell::CWindowInput* {
            return role == EAreaRole::Margin ? nullptr : new RecordingInput(static_cast<int>(role));
        };
        c.parts.outputs = [](EAreaRole role) -> Inkwell::CWindowOutput* {
            return new RecordingOutput(static_cast<int>(role));
        };
    }
    // Cleared so that nothing notes into this fixture's vector after it is destroyed.
    void TearDown() override { journal = nullptr; }
    // Valid only for roles that got a RecordingInput; the margin's input is null.
    RecordingInput* Input(EAreaRole role) {
        return static_cast<RecordingInput*>(c.Area(role)->GetInput());
    }
    std::string Rect(EAreaRole role) {
        CWindowArea* a = c.Area(role);
        return std::to_string(a->GetX()) + "," + std::to_string(a->GetY()) + " " +
               std::to_string(a->GetWidth()) + "x" + std::to_string(a->GetHeight()) +
               (a->IsShown() ? "" : " hidden");
    }
    std::vector<std::string> notes;
    TestControl c;
};

TEST_F(LayoutTest, BuildPreparesBackThenFrontCanvasOfEachArea) {
    // Each area prepares two canvases, back then front, in role order, giving eight notes; both
    // editor canvases are left drawing transparent text.
    c.Start(300, 200);
    std::vector<std::string> prepares;
    for (const std::string& n : notes)
        if (n.find("prepare") != std::string::npos)
            prepares.push_back(n);
    EXPECT_EQ((std::vector<std::string>{"margin prepare", "margin prepare", "editor prepare",
                                        "editor prepare", "search prepare", "search prepare",
                                        "goto prepare", "goto prepare"}),
              prepares);
    EXPECT_TRUE(
        static_cast<FakeCanvas*>(c.Area(EAreaRole::Editor)->GetBackCanvas())->textTransparent);
    EXPECT_TRUE(
        static_cast<FakeCanvas*>(c.Area(EAreaRole::Editor)->GetFrontCanvas())->textTransparent);
}

TEST_F(LayoutTest, GeometryTable) {
    // At 96 dpi the margin is 72 wide, a one-pixel gap follows at x = 72 and the editor starts at
    // 73. Its width is whole cells of 8 plus 2: 300 leaves 227, (227 - 2) / 8 = 28 cells, 28 × 8 +
    // 2 = 226; its height is whole cells of 16, 192 for both 200 and 207. With 1 or 2 pixels left
    // the width is 2, with none the editor is hidden, and a client of 50 clips the margin. A bar
    // is 56 high: 200 - 56 = 144 = 9 cells.
    struct Case {
        int w, h;
        Inkwell::INKEditMode mode;
        int dpi;
        const char* margin;
        const char* editor;
        const char* bar;
    } cases[] = {
        {300, 200, Inkwell::INKEditMode_Edit, 96, "0,0 72x200", "73,0 226x192", ""},
        // The editor height is whole cells, the width whole cells plus 2.
        {300, 207, Inkwell::INKEditMode_Edit, 96, "0,0 72x207", "73,0 226x192", ""},
        {73, 100, Inkwell::INKEditMode_Edit, 96, "0,0 72x100", "73,0 0x96 hidden", ""},
        {74, 100, Inkwell::INKEditMode_Edit, 96, "0,0 72x100", "73,0 2x96", ""},
        {75, 100, Inkwell::INKEditMode_Edit, 96, "0,0 72x100", "73,0 2x96", ""},
        {84, 100, Inkwell::INKEditMode_Edit, 96, "0,0 72x100", "73,0 10x96", ""},
        {50, 100, Inkwell::INKEditMode_Edit, 96, "0,0 50x100", "73,0 0x96 hidden", ""},
        // A bar takes 56 pixels at the bottom.
        {300, 200, Inkwell::INKEditMode_Search, 96, "0,0 72x144", "73,0 226x144", "0,144 300x56"},
        {300, 200, Inkwell::INKEditMode_GotoLine, 96, "0,0 72x144", "73,0 226x144", "0,144 300x56"},
        // Lower than a bar: the bar covers everything from y = 0.
        {300, 40, Inkwell::INKEditMode_Search, 96, "0,0 72x0 hidden", "73,0 226x0 hidden",
         "0,0 300x40"},
        // 120 dpi: margin 90, bar 70.
        {300, 200, Inkwell::INKEditMode_Search, 120, "0,0 90x130", "91,0 202x128", "0,130 300x70"},
    };
    for (const Case& k : cases) {
        // A fresh control per case, so no mode or size carries over; only the process-wide cell
        // metrics, set next, are shared.
        TestControl t;
        t.parts.outputs = [](EAreaRole role) -> Inkwell::CWindowOutput* {
            return new RecordingOutput(static_cast<int>(role));
        };
        // Cell 8 by 16 at the case's dpi. At 120 dpi margin 90 and bar 70: 300 - 91 = 209 pixels
        // give (209 - 2) / 8 = 25 cells, 202 wide, and 200 - 70 = 130 gives 8 cells, 128 high.
        Inkwell::CCellMetrics::SetForTesting(8, 16, k.dpi, k.dpi);
        t.mode = k.mode;
        t.Start(k.w, k.h);
        auto rect = [&](EAreaRole role) {
            CWindowArea* a = t.Area(role);
            return std::to_string(a->GetX()) + "," + std::to_string(a->GetY()) + " " +
                   std::to_string(a->GetWidth()) + "x" + std::to_string(a->GetHeight()) +
                   (a->IsShown() ? "" : " hidden");
        };
        std::string where = std::to_string(k.w) + "x" + std::to_string(k.h) + " mode " +
                            std::to_string(k.mode) + " dpi " + std::to_string(k.dpi);
        EXPECT_EQ(k.margin, rect(EAreaRole::Margin)) << where;
        EXPECT_EQ(k.editor, rect(EAreaRole::Editor)) << where;
        EAreaRole bar =
            k.mode == Inkwell::INKEditMode_GotoLine ? EAreaRole::GotoLineBar : EAreaRole::SearchBar;
        EXPECT_EQ(k.bar, k.mode == Inkwell::INKEditMode_Edit ? std::string() : rect(bar)) << where;
        // The editor's view size in cells follows its area: 226 / 8 = 28 columns, 192 / 16 = 12
        // lines.
        EXPECT_EQ(t.Area(EAreaRole::Editor)->GetWidth() / 8, t.editor.GetViewWidth()) << where;
        EXPECT_EQ(t.Area(EAreaRole::Editor)->GetHeight() / 16, t.editor.GetViewHeight()) << where;
        // The uncovered region is the client minus every visible area.
        RectLib::CRectArea expected(RectWH(0, 0, k.w, k.h));
        for (int i = 0; i < Inkwell::AreaCount; ++i)
            expected.RemoveRect(t.Area(static_cast<EAreaRole>(i))->GetRect());
        EXPECT_TRUE(RectLib::CRectArea::Difference(expected, t.layout.GetUncovered()).IsEmpty() &&
                    RectLib::CRectArea::Difference(t.layout.GetUncovered(), expected).IsEmpty())
            << where;
    }
    // EXPECT failures do not leave the loop, so this restore of the 8 by 16 cell is reached for
    // the tests that follow.
    Inkwell::CCellMetrics::SetForTesting(8, 16);
}

TEST_F(LayoutTest, HiddenAreasGetNoResizeAndBarsKeepTheirRectangle) {
    // Width 73 leaves the editor no pixels, so it is hidden and gets no resize note; the search
    // bar, once laid out at 300x200, keeps that rectangle while hidden after the switch back to
    // edit mode and the growth to 400x300.
    c.Start(300, 200);
    notes.clear();
    c.Resize(73, 200);
    for (const std::string& n : notes)
        EXPECT_EQ(std::string::npos, n.find("editor resize")) << n;
    c.mode = Inkwell::INKEditMode_Search;
    c.Resize(300, 200);
    EXPECT_EQ("0,144 300x56", Rect(EAreaRole::SearchBar));
    c.mode = Inkwell::INKEditMode_Edit;
    c.Resize(400, 300);
    EXPECT_EQ("0,144 300x56 hidden", Rect(EAreaRole::SearchBar));
}

TEST_F(LayoutTest, UncoveredRegionFollowsAWidthChangeSmallerThanACell) {
    c.Start(300, 200);
    // 300 -> 303: the editor keeps its width (whole cells), no area changes.
    c.Resize(303, 200);
    EXPECT_EQ("73,0 226x192", Rect(EAreaRole::Editor));
    // The editor covers columns 73 to 298, so the 4 new columns 299 to 302 must all be uncovered.
    RectLib::CRectArea strip(RectWH(299, 0, 4, 200));
    EXPECT_TRUE(RectLib::CRectArea::Difference(strip, c.layout.GetUncovered()).IsEmpty());
    // And the new strip was painted with the control's colour.
    EXPECT_EQ("", c.Check());
}

TEST_F(LayoutTest, PresentInvalidatesWhatTheMoveExposed) {
    c.Start(300, 200);
    CWindowArea* margin = c.Area(EAreaRole::Margin);
    c.system.logging = true;
    // Shrinking the margin's height by opening a bar: old minus new.
    c.mode = Inkwell::INKEditMode_GotoLine;
    c.system.log.clear();
    // Logged rectangles are left, top, right, bottom with exclusive right and bottom: 72x200
    // shrinking to 72x144 leaves rows 144 to 199 of columns 0 to 71.
    margin->SetRect(0, 0, 72, 144, false);
    margin->Present();
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,144,72,200"}), c.system.log);
    // SetMoved: the symmetric difference (here the part that grew back).
    margin->SetRect(0, 0, 72, 200, false);
    margin->SetMoved();
    c.system.log.clear();
    margin->Present();
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,144,72,200"}), c.system.log);
    EXPECT_FALSE(margin->IsMoved());
    // KeepFrame: nothing, no exchange, and only once.
    Inkwell::IBitmap* front = margin->GetFrontBitmap();
    margin->KeepFrame();
    c.system.log.clear();
    margin->Present();
    EXPECT_TRUE(c.system.log.empty());
    EXPECT_EQ(front, margin->GetFrontBitmap());
    EXPECT_FALSE(margin->IsKeepFrame());
    // The flag was used up by the previous Present, so this one exchanges the bitmaps.
    margin->Present();
    EXPECT_NE(front, margin->GetFrontBitmap());
    // A hidden area invalidates all it showed.
    CWindowArea* bar = c.Area(EAreaRole::GotoLineBar);
    // Resize while c.mode is still GotoLine gives the goto bar 0,144 300x56, so hiding it
    // afterwards invalidates exactly that rectangle.
    c.layout.Resize(300, 200);
    c.mode = Inkwell::INKEditMode_Edit;
    bar->SetVisible(false);
    c.system.log.clear();
    bar->Present();
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,144,300,200"}), c.system.log);
}

TEST_F(LayoutTest, MouseRouting) {
    c.Start(300, 200);
    // Without a capture each press is routed by position alone.
    Input(EAreaRole::Editor)->captureOnPress = false;
    notes.clear();
    // Inclusive bounds: the editor's first pixel and last pixel.
    c.layout.MouseDown(fw::mbLeft, 0, 73, 0);
    // Area-relative coordinates: 73 - 73 = 0, and 298 - 73 = 225 is the last of 226 columns; 191
    // is the last of 192 rows.
    c.layout.DoubleClick(fw::mbLeft, 298, 191);
    // Below the editor's whole cells, the one-pixel gap and the margin: no
    // area with an input.
    c.layout.MouseDown(fw::mbLeft, 0, 100, 195);
    c.layout.MouseDown(fw::mbLeft, 0, 72, 10);
    EXPECT_EQ((std::vector<std::string>{"editor down 0,0", "editor double 225,191"}), notes);
    // A value the move must overwrite; moving over the gap column at x = 72 or over the margin
    // sets the default cursor.
    c.cursor = 99;
    c.layout.MouseMove(0, 72, 10);
    EXPECT_EQ(fw::crDefault, c.cursor);
    c.cursor = 99;
    c.layout.MouseMove(0, 10, 10);
    EXPECT_EQ(fw::crDefault, c.cursor);
    notes.clear();
    // 80 - 73 = 7.
    c.layout.MouseMove(0, 80, 10);
    EXPECT_EQ((std::vector<std::string>{"editor move 7,10"}), notes);
}

TEST_F(LayoutTest, CaptureTakesEveryMouseEvent) {
    c.mode = Inkwell::INKEditMode_Search;
    c.Start(300, 200);
    // RecordingInput takes the capture on the press, both in the layout and in the system.
    c.layout.MouseDown(fw::mbLeft, 0, 80, 10);
    EXPECT_EQ(c.Area(EAreaRole::Editor), c.layout.GetCaptureArea());
    EXPECT_TRUE(c.Area(EAreaRole::Editor)->HasMouseCapture());
    EXPECT_NE(nullptr, c.system.capture);
    notes.clear();
    // Search mode puts a bar under the editor, so (5, 170) lies over the bar, outside the editor;
    // with the capture the editor still gets it, at 5 - 73 = -68.
    c.layout.MouseMove(0, 5, 170);
    c.layout.MouseUp(fw::mbLeft, 5, 170);
    EXPECT_EQ((std::vector<std::string>{"editor move -68,170", "editor up -68,170"}), notes);
    // RecordingInput's MouseUp released the capture, which clears the system capture too.
    EXPECT_EQ(nullptr, c.layout.GetCaptureArea());
    EXPECT_EQ(nullptr, c.system.capture);
}

TEST_F(LayoutTest, CaptureFailures) {
    c.Start(300, 200);
    CWindowArea* editor = c.Area(EAreaRole::Editor);
    CWindowArea* search = c.Area(EAreaRole::SearchBar);
    // The texts are compared word for word, including the function name each one carries; a second
    // area cannot capture while the editor holds the mouse, and losing the focus with a capture
    // held throws.
    EXPECT_EQ("CWindowLayout::ReleaseMouse() - Area doesn't have mouse capture",
              ErrorOf([&] { editor->ReleaseMouse(); }));
    editor->CaptureMouse();
    EXPECT_EQ("CWindowLayout::ReleaseMouse() - Mouse already captured",
              ErrorOf([&] { search->CaptureMouse(); }));
    EXPECT_EQ("CWindowLayout::ReleaseMouse() - Area doesn't have mouse capture",
              ErrorOf([&] { search->ReleaseMouse(); }));
    EXPECT_EQ("Mouse not released", ErrorOf([&] { c.layout.FocusLost(); }));
    editor->ReleaseMouse();
    EXPECT_EQ("", ErrorOf([&] { c.layout.FocusLost(); }));
}

TEST_F(LayoutTest, LostCaptureEndsTheDragWithoutTouchingTheNewOwner) {
    c.Start(300, 200);
    // The drag ends at the cursor's current place: screen (120, 30) with client origin (0, 0) is
    // client (120, 30), editor x 120 - 73 = 47.
    c.system.cursorScreen = POINT{120, 30};
    c.layout.MouseDown(fw::mbLeft, 0, 80, 10);
    c.system.capture = reinterpret_cast<HWND>(0x999); // another window took it
    c.system.logging = true;
    notes.clear();
    // Ends the drag with a MouseUp and forgets the capture area, leaving the system capture to its
    // new owner: no ReleaseCapture is logged and 0x999 stays.
    c.layout.CaptureLost();
    EXPECT_EQ((std::vector<std::string>{"editor up 47,30"}), notes);
    EXPECT_EQ(nullptr, c.layout.GetCaptureArea());
    for (const std::string& call : c.system.log)
        EXPECT_NE("ReleaseCapture", call);
    EXPECT_EQ(reinterpret_cast<HWND>(0x999), c.system.capture);
    // An input that does not release: the capture is forgotten anyway, and
    // the next press can capture again.
    Input(EAreaRole::Editor)->releaseOnUp = false;
    c.layout.MouseDown(fw::mbLeft, 0, 80, 10);
    c.layout.CaptureLost();
    EXPECT_EQ(nullptr, c.layout.GetCaptureArea());
    EXPECT_EQ("", ErrorOf([&] { c.layout.MouseDown(fw::mbLeft, 0, 80, 10); }));
    // Nothing captured: nothing happens.
    c.layout.GetArea(EAreaRole::Editor)->ReleaseMouse();
    notes.clear();
    c.layout.CaptureLost();
    EXPECT_TRUE(notes.empty());
}

TEST_F(LayoutTest, Timers) {
    c.Start(300, 200);
    CWindowArea* editor = c.Area(EAreaRole::Editor);
    // KillTimer without a running timer and SetTimer twice each fail with their own text; the
    // second comes from the timer map.
    EXPECT_EQ("Invalid WindowArea", ErrorOf([&] { editor->KillTimer(); }));
    editor->SetTimer(100);
    EXPECT_EQ(1, c.timersStarted);
    EXPECT_EQ("TSlowMap::Add() - Key already exists", ErrorOf([&] { editor->SetTimer(100); }));
    notes.clear();
    // The editor's timer was the first started and got identifier 1.
    c.layout.Timer(1);
    // An identifier nobody started is ignored.
    c.layout.Timer(7);
    EXPECT_EQ((std::vector<std::string>{"editor timer"}), notes);
    EXPECT_EQ("Invalid WindowArea", ErrorOf([&] { c.Area(EAreaRole::SearchBar)->KillTimer(); }));
    editor->KillTimer();
    EXPECT_EQ(1, c.timersStopped);
    notes.clear();
    // After KillTimer, identifier 1 reaches no area.
    c.layout.Timer(1);
    EXPECT_TRUE(notes.empty());
}

TEST_F(LayoutTest, KeysGoToTheActiveAreaOnly) {
    c.Start(300, 200);
    notes.clear();
    c.layout.KeyDown(65, 0); // no active area yet
    EXPECT_TRUE(notes.empty());
    // ShowSearchBar makes the bar active without a focus gain; keys, characters, commands and the
    // wheel then all go to it.
    c.layout.ShowSearchBar();
    c.layout.KeyDown(65, 0);
    c.layout.Char(66, false);
    c.layout.CharCommand(fw::ssCtrl, 5);
    c.layout.MouseWheel(-2, 3, 0);
    EXPECT_EQ((std::vector<std::string>{"search key 65", "search char 66", "search command 5",
                                        "search wheel -2"}),
              notes);
}

TEST_F(LayoutTest, ActiveFlagIsStickyUntilAFocusLossFindsItActive) {
    c.Start(300, 200);
    CWindowArea* editor = c.Area(EAreaRole::Editor);
    CWindowArea* search = c.Area(EAreaRole::SearchBar);
    // Focus activates the editor; ShowSearchBar activates the bar without clearing the editor's
    // flag, and FocusLost clears only the flag of the area active at that moment.
    c.Focus();
    EXPECT_TRUE(editor->IsActive());
    c.layout.ShowSearchBar();
    EXPECT_TRUE(editor->IsActive());
    EXPECT_TRUE(search->IsActive());
    EXPECT_EQ(search, c.layout.GetActiveArea());
    c.layout.FocusLost();
    EXPECT_TRUE(editor->IsActive());
    EXPECT_FALSE(search->IsActive());
    EXPECT_EQ(nullptr, c.layout.GetActiveArea());
}

// Keys and characters posted to the window after the focus left still edit:
// they go to the area active at the loss, which stays inactive (no caret),
// while the wheel keeps to the focus. A later Show* or focus gain decides
// again.
TEST_F(LayoutTest, KeysWithoutTheFocusGoToTheAreaActiveWhenItLeft) {
    c.Start(300, 200);
    CWindowArea* search = c.Area(EAreaRole::SearchBar);
    c.Focus();
    c.layout.ShowSearchBar();
    // After the loss the bar is no longer active, yet keys, characters and commands still reach
    // it; the wheel is dropped.
    c.layout.FocusLost();
    notes.clear();
    c.layout.KeyDown(65, 0);
    c.layout.Char(66, false);
    c.layout.CharCommand(fw::ssCtrl, 5);
    c.layout.MouseWheel(-2, 3, 0);
    EXPECT_EQ((std::vector<std::string>{"search key 65", "search char 66", "search command 5"}),
              notes);
    EXPECT_FALSE(search->IsActive());
    EXPECT_EQ(nullptr, c.layout.GetActiveArea());

    c.layout.ShowEditor(); // the bar closed while unfocused
    notes.clear();
    // ShowEditor chose the editor even without focus, so the closed bar no longer takes
    // characters.
    c.layout.Char(67, false);
    // A gain and a loss pick the editor again, so the later character goes there as well.
    c.layout.FocusGained();
    c.layout.FocusLost();
    c.layout.Char(68, false);
    std::vector<std::string> chars;
    for (const std::string& n : notes)
        if (n.find(" char ") != std::string::npos)
            chars.push_back(n);
    EXPECT_EQ((std::vector<std::string>{"editor char 67", "editor char 68"}), chars);
}

TEST_F(LayoutTest, FocusGainedPicksTheAreaOfTheModeThenTellsEveryArea) {
    c.mode = Inkwell::INKEditMode_GotoLine;
    c.Start(300, 200);
    notes.clear();
    // In goto-line mode the gain activates the goto bar, then every area hears of it in role
    // order, input before output; the margin has no input and gives only one note.
    c.layout.FocusGained();
    EXPECT_EQ(c.Area(EAreaRole::GotoLineBar), c.layout.GetActiveArea());
    EXPECT_EQ(
        (std::vector<std::string>{"margin output focus", "editor input focus",
                                  "editor output focus", "search input focus",
                                  "search output focus", "goto input focus", "goto output focus"}),
        notes);
    // The renderer's focus flag follows the layout's gain and loss.
    EXPECT_TRUE(c.renderer.HasFocus());
    c.layout.FocusLost();
    EXPECT_FALSE(c.renderer.HasFocus());
}

TEST_F(LayoutTest, PaintFillsTheUncoveredPartAndCopiesFrontBitmaps) {
    c.Start(300, 200);
    FakeCanvas window;
    window.Resize(300, 200);
    window.recording = true;
    // The clip is inclusive: (60, 190) to (80, 199) covers x 60 to 80 and y 190 to 199, written
    // exclusive as 60,190,81,200. The uncovered parts come first with one brush: the gap column
    // beside the editor down to its 192 rows and the strip below them. Then each area's front
    // bitmap is copied, the margin from its own place and the editor from its origin, so x 73 to
    // 80 comes from 0 to 7.
    c.layout.PaintTo(window, CRect(60, 190, 80, 199));
    EXPECT_EQ((std::vector<std::string>{"Brush 80000005", "FillRect 72,190,73,192",
                                        "FillRect 72,192,81,200",
                                        "CopyRect 60,190,72,200 from 60,190,72,200",
                                        "CopyRect 73,190,81,192 from 0,190,8,192"}),
              window.calls);
    // Nothing at all for an empty clip.
    window.calls.clear();
    c.layout.PaintTo(window, CRect());
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(LayoutTest, InitialSizeNeedsBothDimensions) {
    // A zero width leaves the layout unsized, and so does InitialSize with a zero height.
    c.Start(0, 200);
    EXPECT_EQ(0, c.layout.GetClientWidth());
    c.layout.InitialSize(300, 0, true);
    EXPECT_EQ(0, c.layout.GetClientWidth());
    notes.clear();
    // The fake screen is given its pixels first, since the invalidation and update that
    // InitialSize triggers land on it.
    c.system.SetClientSize(300, 200);
    c.layout.InitialSize(300, 200, true);
    int paints = 0;
    for (const std::string& n : notes)
        paints += n == "editor paint";
    EXPECT_EQ(2, paints);
    EXPECT_FALSE(c.system.HasInvalid()); // invalidated and updated at once
    EXPECT_EQ("", c.Check());
}

} // namespace
} // namespace InkwellTest
