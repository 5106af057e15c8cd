// The editor area's input window without a window: a fake area and a fake
// controller around the real editing engine. Press bounds, a press while a
// bar is open, a stale drag, a drag that starts in the margin, and the drag
// timer's steps.
#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/tests/EngineTestSupport.h"
#include "editor-control/view/CEditorWindowInput.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/IWindowArea.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Inkwell;

namespace {

using InkwellTest::FakeInkEdit;

class FakeArea : public IWindowArea {
public:
    int width = 8 * 40 + 2, height = 16 * 10;
    bool captured = false;
    bool timer = false;
    int captures = 0, timers = 0;
    int cursor = 0;
    fw::TPoint mouse;

    void KeepFrame() override {}
    void SetMoved() override {}
    void InvalidateRect(const RectLib::CRect&) override {}
    void InvalidateRegion(const RectLib::CRectArea&) override {}
    void ScrollWindow(const RectLib::CRect&, int, int, const RectLib::CRect&) override {}
    void ScrollRect(int, int, const RectLib::CRect&) override {}
    void ScrollAll(int, int) override {}
    void CreateCaret(int, int) override {}
    void DestroyCaret() override {}
    void SetCaretPos(int, int) override {}
    void ShowCaret() override {}
    void HideCaret() override {}
    fw::TPoint GetCaretPos() override { return fw::TPoint(); }
    void RefreshCaret() override {}
    void SetCaretXSize(int) override {}
    void SetCursor(int c) override { cursor = c; }
    fw::TPoint GetCursorPos() override { return mouse; }
    void CaptureMouse() override {
        if (captured)
            throw std::runtime_error("Mouse already captured");
        captured = true;
        ++captures;
    }
    void ReleaseMouse() override { captured = false; }
    void SetTimer(unsigned int) override {
        if (timer)
            throw std::runtime_error("Key already exists");
        timer = true;
        ++timers;
    }
    void KillTimer() override { timer = false; }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    ICanvas* GetBackCanvas() override { return nullptr; }
    ICanvas* GetFrontCanvas() override { return nullptr; }
    bool IsActive() override { return true; }
    bool IsCaretShown() override { return false; }
    bool HasMouseCapture() override { return captured; }
};

class EditorInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCellMetrics::SetForTesting(8, 16, 96, 96);
        std::wstring s;
        for (int i = 0; i < 100; ++i)
            s += L"abcdefghijklmnopqrstuvwxyz\n";
        text.reset(new CText(&editor, s.data(), static_cast<int>(s.size()), nullptr));
        control.text = text.get();
        control.editor = &editor;
        control.textRenderer = &renderer;
        editor.Initialise(&control, &renderer, false);
        editor.SetWindowSize(area.width - 2, area.height);
        input.reset(new CEditorWindowInput(&control));
    }
    // Area-local x of a cell edge (the text starts one pixel in).
    static int X(int cell) { return 1 + cell * 8; }
    static int Y(int row) { return row * 16 + 8; }

    FakeInkEdit control;
    CTextRenderer renderer;
    CTextEditor editor;
    std::unique_ptr<CText> text;
    FakeArea area;
    std::unique_ptr<CEditorWindowInput> input;
};

TEST_F(EditorInputTest, PressBoundsAndModes) {
    input->MouseDown(&area, fw::mbLeft, 0, area.width - 1, Y(0));
    EXPECT_FALSE(input->IsPressed());
    EXPECT_FALSE(area.captured);
    input->MouseDown(&area, fw::mbLeft, 0, -1, Y(0));
    EXPECT_FALSE(input->IsPressed());
    input->MouseDown(&area, fw::mbLeft, 0, X(3), Y(2));
    EXPECT_TRUE(input->IsPressed());
    EXPECT_TRUE(input->IsDragging());
    EXPECT_TRUE(area.captured);
    EXPECT_TRUE(area.timer);
    EXPECT_EQ(editor.GetCursorX(), 3);
    EXPECT_EQ(editor.GetCursorY(), 2);
    input->MouseUp(&area, fw::mbLeft, X(3), Y(2));
    EXPECT_FALSE(input->IsPressed());
    EXPECT_FALSE(area.captured);
    EXPECT_FALSE(area.timer);
    // With a bar open a press only counts as pressed.
    control.mode = INKEditMode_Search;
    input->MouseDown(&area, fw::mbLeft, 0, X(7), Y(5));
    EXPECT_TRUE(input->IsPressed());
    EXPECT_FALSE(input->IsDragging());
    EXPECT_EQ(editor.GetCursorX(), 3);
    control.mode = INKEditMode_Edit;
    // Shift+press extends the selection.
    input->MouseUp(&area, fw::mbLeft, 0, 0);
    input->MouseDown(&area, fw::mbLeft, fw::ssShift, X(6), Y(2));
    EXPECT_TRUE(editor.IsSelectionNonEmpty());
    input->FocusLost(&area);
    EXPECT_FALSE(area.captured);
    EXPECT_FALSE(input->IsDragging());
}

TEST_F(EditorInputTest, APressFindingAStaleDragEndsItFirst) {
    input->MouseDown(&area, fw::mbLeft, 0, X(1), Y(1));
    // The release never arrived; the next press starts cleanly.
    input->MouseDown(&area, fw::mbLeft, 0, X(2), Y(1));
    EXPECT_EQ(area.captures, 2);
    EXPECT_EQ(area.timers, 2);
    EXPECT_TRUE(area.captured);
    EXPECT_EQ(editor.GetCursorX(), 2);
}

TEST_F(EditorInputTest, DragFromTheMarginStartsAtTheFirstTextPoint) {
    // No press in the text: the first move with the button held starts the
    // selection where it enters.
    input->MouseMove(&area, fw::ssLeft, X(4), Y(1));
    EXPECT_TRUE(input->IsPressed());
    input->MouseMove(&area, fw::ssLeft, X(9), Y(3));
    EXPECT_EQ(editor.GetSelFirstY(), 1);
    EXPECT_EQ(editor.GetSelFirstIP(), 4);
    EXPECT_EQ(editor.GetCursorY(), 3);
    EXPECT_EQ(area.cursor, fw::crIBeam);
    // A move far outside selects along the nearest edge.
    input->MouseMove(&area, fw::ssLeft, -500, 100000);
    EXPECT_EQ(editor.GetCursorY(), 9);
    EXPECT_EQ(editor.GetCursorX(), 0);
    // Without the button nothing is selected, but the cursor shape is set.
    area.cursor = 0;
    input->MouseMove(&area, 0, X(2), Y(2));
    EXPECT_EQ(area.cursor, fw::crIBeam);
    EXPECT_EQ(editor.GetCursorY(), 9);
}

TEST_F(EditorInputTest, DragTimerSteps) {
    input->MouseDown(&area, fw::mbLeft, 0, X(1), Y(1));
    editor.SetViewPosition(5, 5);
    // 10 pixels left: one column every third tick.
    area.mouse = fw::TPoint(-10, Y(1));
    int columns[6];
    for (int& c : columns) {
        input->Timer(&area);
        c = editor.GetViewX();
    }
    EXPECT_EQ(columns[0], 5);
    EXPECT_EQ(columns[1], 5);
    EXPECT_EQ(columns[2], 4);
    EXPECT_EQ(columns[5], 3);
    // 60 pixels above: one line every tick, down to 0 and no further.
    area.mouse = fw::TPoint(X(1), -60);
    for (int i = 0; i < 10; ++i)
        input->Timer(&area);
    EXPECT_EQ(editor.GetViewY(), 0);
    // Far below the area: many lines per tick, never past the last line.
    area.mouse = fw::TPoint(X(1), area.height + 5000);
    input->Timer(&area);
    EXPECT_EQ(editor.GetViewY(), 99);
    input->Timer(&area);
    EXPECT_EQ(editor.GetViewY(), 99);
    // The steps do not depend on the cell size.
    EXPECT_EQ(CEditorWindowInput::HorzDragStep, 25);
    EXPECT_EQ(CEditorWindowInput::VertDragStep, 50);
}

TEST_F(EditorInputTest, CommandsAndCharacters) {
    input->CharCommand(fw::ssCtrl, 5);
    input->CharCommand(fw::ssCtrl, 7);
    EXPECT_EQ(control.searches, 1);
    EXPECT_EQ(control.gotoToggles, 1);
    input->KeyDown(VK_F3, fw::ssShift);
    input->KeyDown(VK_F3, fw::ssCtrl); // not {} or {Shift}: nothing
    EXPECT_EQ(control.searches, 2);
    // Ctrl+H scrolls to column 0 only when needed.
    editor.SetViewPosition(3, 0);
    input->CharCommand(fw::ssCtrl, 8);
    EXPECT_EQ(editor.GetViewX(), 0);
    // Backspace and carriage return as characters do nothing; the keys act.
    editor.MoveCursorToIP(2, 0, false);
    input->Char(8, false);
    input->Char(13, false);
    EXPECT_EQ(text->GetLineTextLength(0), 26);
    input->Char('!', false);
    EXPECT_EQ(text->GetChar(2, 0), '!');
    input->Char(0x1F600, false); // a supplementary character, whole
    EXPECT_EQ(text->GetChar(3, 0), 0x1F600);
}

} // namespace
