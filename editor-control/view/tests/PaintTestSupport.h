// Support for the tests of the window objects, reusable by the controller's
// tests:
// - FakeWindowParts: the control's real outputs over FakeBitmaps, with
//   inputs from a function (none by default).
// - CompareScreenWithRepaint: the screen-consistency oracle. The screen of a
//   FakeWindowSystem must equal a fresh full repaint of every area composed
//   as the window's paint composes it.
// - TestControl: a small stand-in for the controller (IInkEdit) over the
//   real text, editing engine, frame renderer, search, renderer and layout,
//   on a FakeWindowSystem, with the view-change bracket, the bars and the
//   focus, so that the painters run exactly as the control runs them.
//   The cell is fixed (CCellMetrics::SetForTesting) and equals the fake
//   font's glyph.
#pragma once

#include "FakeCanvas.h"
#include "FakeWindowSystem.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/CWindowArea.h"
#include "editor-control/view/CWindowLayout.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowParts.h"

#include <functional>
#include <memory>
#include <string>

namespace InkwellTest {

class FakeWindowParts : public Inkwell::CStandardWindowParts {
public:
    FakeWindowParts(Inkwell::IInkEdit* control, int glyphWidth, int glyphHeight)
        : CStandardWindowParts(control), gw(glyphWidth), gh(glyphHeight) {}
    std::function<Inkwell::CWindowInput*(Inkwell::EAreaRole)> inputs;
    std::function<Inkwell::CWindowOutput*(Inkwell::EAreaRole)> outputs;
    Inkwell::CWindowInput* CreateInput(Inkwell::EAreaRole role) override {
        return inputs ? inputs(role) : nullptr;
    }
    Inkwell::CWindowOutput* CreateOutput(Inkwell::EAreaRole role) override {
        if (outputs)
            if (Inkwell::CWindowOutput* output = outputs(role))
                return output;
        return CStandardWindowParts::CreateOutput(role);
    }
    // GDI bitmaps instead of fakes (real pixels; the window canvas must then
    // not be painted from them).
    bool gdi = false;
    Inkwell::IBitmap* CreateBitmap() override {
        return gdi ? CStandardWindowParts::CreateBitmap() : new FakeBitmap(gw, gh);
    }

private:
    int gw, gh;
};

// "" when the screen equals a full repaint of the current state; otherwise
// the first difference. Repaints every shown area in full (RedrawAll), so
// call it after a step has been presented. An update region that is not
// empty is reported too.
std::string CompareScreenWithRepaint(Inkwell::CWindowLayout& layout, FakeWindowSystem& system);

// Registers a window class of this program with proc and cursor (none by
// default); a class already registered under name is kept.
void RegisterTestWindowClass(const wchar_t* name, WNDPROC proc, HCURSOR cursor = nullptr);

class TestControl : public Inkwell::IInkEdit {
public:
    static constexpr int CellWidth = 8;
    static constexpr int CellHeight = 16;

    // On the fake screen; or, with a window system (the real one), on the
    // window and canvas set in realWindow and windowCanvas before Start.
    explicit TestControl(Inkwell::IWindowSystem* windowSystem = nullptr);
    ~TestControl() override;

    FakeWindowSystem system{CellWidth, CellHeight};
    Inkwell::CRenderer renderer;
    HWND realWindow = nullptr;
    Inkwell::ICanvas* windowCanvas = nullptr;
    Inkwell::CTextRenderer frames;
    Inkwell::CTextEditor editor;
    std::unique_ptr<Inkwell::CText> text;
    Inkwell::CTextSearch search;
    Inkwell::CWindowLayout layout;
    FakeWindowParts parts{this, CellWidth, CellHeight};

    // Builds the layout and shows the window at the size (InitialSize with
    // both buffers, then the first update).
    void Start(int width, int height, const std::wstring& content = std::wstring());
    // A new text, as SetBuffer does on a live control.
    void SetBuffer(const std::wstring& content);
    // Runs action inside a view change and an engine operation.
    void Change(const std::function<void()>& action);
    // Inside a view change only (the commands open their own operation).
    void View(const std::function<void()>& action);
    void Resize(int width, int height);
    void Focus();
    void Unfocus();
    void OpenSearch();
    void SetSearchString(const std::wstring& pattern);
    void ToggleCase();
    // Delivers the finished search workers' messages (inside view changes)
    // until none is left.
    void FinishSearch();
    void CloseBar();
    void OpenGotoLine();
    void TypeGotoDigit(int digit);

    Inkwell::CWindowArea* Area(Inkwell::EAreaRole role) { return layout.GetArea(role); }
    std::string Check() { return CompareScreenWithRepaint(layout, system); }

    // --- IInkEdit ---------------------------------------------------------------
    void NotifyCursorMove(int, int, int) override {}
    void NotifyChangedChange() override {}
    void NotifyEditModeChange(Inkwell::INKEditMode) override {}
    void NotifyUndoStateChange(bool, bool) override {}
    void ToggleGotoLineMode() override;
    int GetGotoLine() override { return gotoLine; }
    void SetGotoLine(int number) override;
    bool OpenClipboard() override { return true; }
    void EnableSearch() override;
    void EnableSearch(bool) override { EnableSearch(); }
    void DisableSearch() override;
    unsigned int SetTimer(unsigned int, unsigned int) override {
        ++timersStarted;
        return 1;
    }
    void KillTimer(unsigned int) override { ++timersStopped; }
    bool IsModifyBlock() override { return false; }
    unsigned int GetColor() override { return static_cast<unsigned int>(color); }
    void SetCursor(int value) override { cursor = value; }
    bool QueryComponentState() override { return hasFocus; }
    Inkwell::CRenderer* GetRenderer() override { return &renderer; }
    Inkwell::CTextEditor* GetTextEditor() override { return &editor; }
    Inkwell::CTextRenderer* GetTextRenderer() override { return &frames; }
    Inkwell::CTextSearch* GetTextSearch() override { return &search; }
    Inkwell::CText* GetText() override { return text.get(); }
    Inkwell::INKEditMode GetEditMode() override { return mode; }

    Inkwell::INKEditMode mode = Inkwell::INKEditMode_Edit;
    fw::TColor color = fw::clWindow;
    bool hasFocus = false;
    int gotoLine = 0;
    int cursor = 0;
    int timersStarted = 0;
    int timersStopped = 0;
    HWND window = nullptr;

private:
    void BeginViewChange();
    void EndViewChange();
    int depth = 0;
    int savedX = 0, savedY = 0;
    Inkwell::INKEditMode savedMode = Inkwell::INKEditMode_Edit;
};

} // namespace InkwellTest
