// CINKControl: the controller behind the component JInkwell. It creates and
// owns every object of the editor control (window layout, window services,
// editing engine, frame renderer, search, text buffer), turns component
// calls into calls on them, keeps the edit mode and the modify block, and
// implements IInkEdit for the objects it owns.
//
// Brackets. Every change runs inside a view change (BeginViewChange ..
// EndViewChange), after which the window layout draws what changed and
// presents it; programmatic edits also run inside one engine operation
// (one undo record) unless a modify block is open, which is one view change
// and one operation for all its edits. View changes nest: only the
// outermost takes the view and the mode, each end presents against the
// values taken and takes the current ones again. Every bracket is closed on
// every path, also when the action throws; the action's exception then
// passes on unchanged and the control keeps working.
//
// Search workers read the text without a lock on their own threads. Before
// anything that may change the text (edits, undo and redo, clipboard
// commands, keys typed into the editor, a new text) and at the start of the
// destructor, the controller stops and joins them (CTextSearch's fence);
// the search is destroyed before the text.
//
// Life: constructed empty; Initialise builds the window objects once the
// component's window exists. Before that only SetBuffer and reading the
// text are meaningful; the other operations fail with "... - Control not
// initialised". User-interface thread only.
#pragma once

#include "base/TString.h"
#include "editor-control/text/CTextLocation.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "framework/Types.h"

#include <memory>

namespace Inkwell {

class CSearchWorkerThread;
class CText;
class CTextEditor;
class CTextRenderer;
class CTextSearch;
class CRenderer;
class CWindowLayout;
class ICanvas;
class IInkwellHost;
class IWindowParts;
class IWindowSystem;

class CINKControl : public IInkEdit {
public:
    // system: the window services' system calls (null: the real ones).
    explicit CINKControl(IWindowSystem* system = nullptr);
    ~CINKControl() override;
    CINKControl(const CINKControl&) = delete;
    CINKControl& operator=(const CINKControl&) = delete;

    // The component's window exists. canvas is the component's drawing
    // canvas (borrowed); parts gives the areas' parts (null: the control's
    // own; borrowed, used only during the call).
    void Initialise(IInkwellHost* host, ICanvas* canvas, IWindowParts* parts = nullptr);
    bool IsInitialised() const { return initialised; }

    // A new text from units (length units, which must be empty or end with
    // a newline). The previous text is replaced only when the new one was
    // built.
    void SetBuffer(const wchar_t* buffer, int length);
    // SetBuffer without a copy: the text adopts buffer (length units in an
    // array of capacity units from new[]), also when it throws.
    void AdoptBuffer(std::unique_ptr<wchar_t[]> buffer, int length, int capacity);

    // --- Window events (from the component) --------------------------------
    void Resize(int width, int height);
    void HorzScroll(int column, bool clampToExtent);
    void VertScroll(int line);
    void SetView(int column, int line);
    void FocusGained();
    void FocusLost();
    void MouseDown(fw::TMouseButton button, fw::TShiftState shift, int x, int y);
    void MouseUp(fw::TMouseButton button, int x, int y);
    void MouseMove(fw::TShiftState shift, int x, int y);
    void DoubleClick(fw::TMouseButton button, int x, int y);
    void TripleClick(fw::TMouseButton button, int x, int y);
    void MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift);
    void CharCommand(fw::TShiftState shift, int character);
    void KeyDown(int virtualKey, fw::TShiftState shift);
    // A typed character with its repeat count: one edit and one repaint.
    void Char(int character, bool shift, int repeat = 1);
    // The window lost the mouse capture to another window.
    void CaptureLost();
    void Paint(const RectLib::CRect& clip);
    void SearchDone(CSearchWorkerThread* worker);
    void Timer(unsigned int id);

    // --- Document operations (from the component's exports) ----------------
    void Paste(bool select);
    void Cut();
    // Inside a view change, so that the selection shows at once.
    void SelectAll();
    void RemoveSelectedText();
    void Undo();
    void Redo();
    void ToggleSearchMode();
    void SetViewLine(int line);
    void ShowCursor();
    void SetCursorLocation(CTextLocation location);
    void Insert(int index, const tlib::TString& text);
    void Insert(CTextLocation location, const tlib::TString& text);
    void Remove(int start, int end);
    void Remove(CTextLocation start, CTextLocation end);
    void RemoveLength(CTextLocation location, int length);
    void RemoveLength(int index, int length);
    void Replace(int start, int end, const tlib::TString& text);
    void Replace(CTextLocation start, CTextLocation end, const tlib::TString& text);
    void ReplaceLength(CTextLocation location, int length, const tlib::TString& text);
    void ReplaceLength(int index, int length, const tlib::TString& text);
    void InsertLine(int line, const tlib::TString& text);
    void InsertLines(int line, const tlib::TString* lines, int count);
    void RemoveLine(int line);
    void RemoveLines(int line, int count);
    void ReplaceLine(int line, const tlib::TString& text);
    void ReplaceLines(int line, int count, const tlib::TString* lines, int newCount);
    void Write(const tlib::TString& text, bool select);
    void ResetChanged();
    void SetChanged();
    void BeginModifyBlock();
    void EndModifyBlock();

    // --- Scroll figures read by the component --------------------------------
    int GetHorzScrollExtent() const;
    int GetVertScrollExtent() const;

    // --- IInkEdit ---------------------------------------------------------------
    void NotifyCursorMove(int y, int ip, int x) override;
    void NotifyChangedChange() override;
    void NotifyEditModeChange(INKEditMode mode) override;
    void NotifyUndoStateChange(bool canUndo, bool canRedo) override;
    void ToggleGotoLineMode() override;
    int GetGotoLine() override { return gotoLine; }
    void SetGotoLine(int number) override;
    bool OpenClipboard() override;
    void EnableSearch() override;
    void EnableSearch(bool backwards) override;
    void DisableSearch() override;
    unsigned int SetTimer(unsigned int milliseconds, unsigned int timerId) override;
    void KillTimer(unsigned int timerId) override;
    bool IsModifyBlock() override { return modifyBlockOpen; }
    unsigned int GetColor() override;
    void SetCursor(int cursor) override;
    bool QueryComponentState() override;
    CRenderer* GetRenderer() override { return renderer.get(); }
    CTextEditor* GetTextEditor() override { return editor.get(); }
    CTextRenderer* GetTextRenderer() override { return frameRenderer.get(); }
    CTextSearch* GetTextSearch() override { return search.get(); }
    CText* GetText() override { return text.get(); }
    INKEditMode GetEditMode() override { return editMode; }

    CWindowLayout* GetLayout() const { return layout.get(); }
    int GetViewChangeDepth() const { return viewChangeDepth; }

private:
    void RequireInitialised(const char* method) const;
    // A resize, a focus change or a bar shown or hidden came while a modify
    // block was open.
    bool relaidOutInBlock = false;
    void NoteRelayout();
    // line clamped to the text's lines (0 for an empty text).
    int ViewLineInText(int line) const;
    void BeginViewChange();
    void EndViewChange();
    // Stops and joins the search workers before the text may change.
    void FenceSearch();
    // Puts a built text in place of the current one.
    void UseText(std::unique_ptr<CText> newText, bool stripped);
    // Runs action inside a view change, and inside one engine operation when
    // engineOperation is set; inside a modify block only the action runs
    // when blockAware is set.
    template <class F>
    void Bracketed(const char* method, bool engineOperation, bool blockAware, F&& action);
    // Bracketed, for an action that changes the text: the search workers are
    // stopped first.
    template <class F>
    void Editing(const char* method, bool engineOperation, bool blockAware, F&& action);
    void EnableSearchMode(bool repeatLast, bool backwards);

    bool initialised = false;
    IInkwellHost* host = nullptr;
    std::unique_ptr<CWindowLayout> layout;
    std::unique_ptr<CRenderer> renderer;
    std::unique_ptr<CTextEditor> editor;
    std::unique_ptr<CTextRenderer> frameRenderer;
    std::unique_ptr<CTextSearch> search;
    std::unique_ptr<CText> text;
    bool pendingChanged = false;
    INKEditMode editMode = INKEditMode_Edit;
    int gotoLine = 0;
    int savedViewX = 0;
    int savedViewY = 0;
    INKEditMode savedEditMode = INKEditMode_Edit;
    // The mode when the outermost view change began: the edit-mode event
    // fires once, at its end, when the mode differs.
    INKEditMode modeAtOutermost = INKEditMode_Edit;
    int viewChangeDepth = 0;
    bool modifyBlockOpen = false;
};

} // namespace Inkwell
