// JInkwell: the editor control as the application and the plug-in host use
// it, exported from Inkwell.dll. A custom control of the framework that owns
// one controller (Inkwell::CINKControl), turns its window's messages into
// controller calls, keeps the two scroll bars in step with the editing
// engine and fires four change events.
//
// Creating and placing it (the document window does this):
//
//     JInkwell* editor = new JInkwell(form);   // owned (and freed) by form
//     editor->SetParent(form);                 // creates the window
//     editor->SetAlign(fw::alClient);          // or SetBounds(...)
//     editor->OnCursorMove = fw::Bind(form, &TForm1::EditorCursorMove);
//     editor->SetBuffer(text, length);
//
// The window is created as soon as the control has a parent; only then is
// the controller initialised. Before that, SetBuffer and the reading methods
// work (the text is shown once the window exists); the other changing
// methods fail with "CINKControl::<method>() - Control not initialised".
//
// Events run inside the control's operation: a handler must not change the
// control or pump messages. Failures of the exported methods are
// fw::Exception (8-bit texts) or tlib::TException (wide texts, from the
// base library) and reach the caller; none leaves the window procedure.
//
// Texts and locations cross the library boundary by value: tlib::TString
// (reference counted, allocated on the shared C++ runtime heap) and
// Inkwell::CTextLocation (x = character index in the line, y = line).
// Returned pointers are borrowed: GetTextSource until the next SetBuffer,
// GetText until the next change of the text.
#pragma once

#include "base/ISource.h"
#include "base/TString.h"
#include "editor-control/text/CTextLocation.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IInkwellHost.h"
#include "editor-control/view/InkwellApi.h"
#include "framework/CustomControl.h"

#include <functional>
#include <memory>

namespace Inkwell {
class CINKControl;
class CGdiCanvas;
class CCharRouter;
class CClickTracker;
class CWheelAccumulator;
class IInputEnvironment;
struct SScrollBarFigures;
} // namespace Inkwell

// OnCursorMove (Sender, y = cursor line, ip = character index in the line or
// -1 beyond its end or inside a tab, x = cursor cell column).
using TInkCursorMoveEvent = std::function<void(fw::TObject* sender, int y, int ip, int x)>;
// OnChangedChange (Sender, changed, textChanged) and OnUndoStateChange
// (Sender, canUndo, canRedo).
using TInkChangedEvent = std::function<void(fw::TObject* sender, bool a, bool b)>;
// OnEditModeChange (Sender, the new mode).
using TInkEditModeEvent = std::function<void(fw::TObject* sender, Inkwell::INKEditMode editMode)>;

class INKWELL_API JInkwell : public fw::TCustomControl, private Inkwell::IInkwellHost {
public:
    explicit JInkwell(fw::TComponent* owner);
    ~JInkwell() override;

    TInkCursorMoveEvent OnCursorMove;
    TInkChangedEvent OnChangedChange;
    TInkEditModeEvent OnEditModeChange;
    TInkChangedEvent OnUndoStateChange;

    // --- The document ------------------------------------------------------
    // Replaces the whole text. A null buffer with length -1 empties the text;
    // a length of -1 measures the buffer up to its NUL. The text must be
    // empty or end with a newline (U+000A); trailing spaces are removed and
    // mark the text as changed.
    void SetBuffer(const wchar_t* buffer, int length);
    // SetBuffer without a copy, for large files: the control adopts buffer,
    // length units (empty, or ending with a newline) in an array of capacity
    // units allocated with new[] on the shared C++ runtime heap, and frees
    // it with delete[], also when it throws. The same rules as SetBuffer.
    void AdoptBuffer(wchar_t* buffer, int length, int capacity);
    void Paste(bool select);
    void CopySelection();
    void Cut();
    void RemoveSelectedText();
    void SelectAll();
    void Undo();
    void Redo();
    bool GetCanUndo();
    bool GetCanRedo();
    int GetViewLine();
    void SetViewLine(int line);
    // Scrolls the view to the cursor, as typing does; a cursor beyond the
    // end of its line brings the line's text into view instead of the blank
    // cells around it (after a program edit shortened the line under it).
    void ShowCursor();
    // A number that changes with every change of the text: equal before and
    // after a call, the call left the text alone.
    unsigned GetChangeCount();
    int GetCursorX();
    int GetCursorY();
    int GetCursorIP();
    void SetCursorLocation(Inkwell::CTextLocation location);
    bool GetChanged();
    bool GetTextChanged();
    void ResetChanged();
    void SetChanged();
    Inkwell::INKEditMode GetEditMode();
    void ToggleSearchMode();
    void ToggleGotoLineMode();
    // The text itself as a source, rewound; borrowed until the next SetBuffer.
    Flow::ISource* GetTextSource();
    // The whole text, NUL-terminated (GetTextSize units before the NUL);
    // borrowed until the next change.
    const wchar_t* GetText();
    // Characters (code points) of the text.
    int GetTextLength();
    // UTF-16 units of the text.
    int GetTextSize();
    tlib::TString GetLine(int line);
    int GetLineLength(int line);
    int GetNumLines();
    void Insert(int index, tlib::TString text);
    void Insert(Inkwell::CTextLocation location, tlib::TString text);
    void Remove(int start, int end);
    void Remove(Inkwell::CTextLocation start, Inkwell::CTextLocation end);
    void RemoveLength(Inkwell::CTextLocation location, int length);
    void RemoveLength(int index, int length);
    void Replace(int start, int end, tlib::TString text);
    void Replace(Inkwell::CTextLocation start, Inkwell::CTextLocation end, tlib::TString text);
    void ReplaceLength(Inkwell::CTextLocation location, int length, tlib::TString text);
    void ReplaceLength(int index, int length, tlib::TString text);
    void InsertLine(int line, tlib::TString text);
    void InsertLines(int line, tlib::TString* lines, int count);
    void RemoveLine(int line);
    void RemoveLines(int line, int count);
    void ReplaceLine(int line, tlib::TString text);
    void ReplaceLines(int line, int count, tlib::TString* lines, int newCount);
    void Write(tlib::TString text, bool select);
    // The edits between BeginModify and EndModify are one undo step and are
    // shown when the block ends. Meanwhile the keyboard is blocked: keys and
    // characters that arrive are dropped, not typed when the block ends.
    void BeginModify();
    void EndModify();
    bool IsModifyBlock();
    // Text index of character index in line (the line comes first).
    int BufferPos(int line, int index);
    int LineFromPos(int index);
    void ClearUndoBuffers();
    void SetBlocked(bool blocked);

    // Refreshes both scroll bars from the editing engine.
    void UpdateWindowState();

    // --- For tests ----------------------------------------------------------------
    // The clock, double-click metrics and wheel setting (borrowed; null: the
    // system's).
    void SetInputEnvironment(Inkwell::IInputEnvironment* environment);
    Inkwell::CINKControl* GetController() const { return controller.get(); }
    bool HasKeyboardFocus() const { return hasFocus; }

protected:
    void CreateParams(fw::TCreateParams& params) override;
    void WndProc(fw::TMessage& message) override;
    void Paint() override;
    void BeforeDestruction() override;

    void Initialise();
    void INKEnter();
    void INKExit();

private:
    // IInkwellHost
    HWND GetWindow() override;
    int GetClientWidth() override;
    int GetClientHeight() override;
    void FireCursorMove(int y, int ip, int x) override;
    void FireChangedChange(bool changed, bool textChanged) override;
    void FireEditModeChange(Inkwell::INKEditMode mode) override;
    void FireUndoStateChange(bool canUndo, bool canRedo) override;
    unsigned int GetColor() override;
    void SetMouseCursor(int cursor) override;
    bool HasFocus() override { return hasFocus; }
    bool StartTimer(unsigned int id, unsigned int milliseconds) override;
    bool StopTimer(unsigned int id) override;
    bool OpenClipboard() override;

    // Window procedure parts (JInkwellWndProc.cpp); each answers whether
    // the control handled the message itself (the scroll bars then follow).
    bool HandleMessage(fw::TMessage& message);
    bool HandleChar(fw::TMessage& message, bool system);
    bool HandleLeftButtonDown(fw::TMessage& message);
    bool HandleMouseMove(fw::TMessage& message);
    bool HandleWheel(fw::TMessage& message);
    bool HandleScroll(fw::TMessage& message, bool vertical);
    void SetScrollBar(int bar, const Inkwell::SScrollBarFigures& figures);
    void ShutDown();
    Inkwell::IInputEnvironment& Environment();

    std::unique_ptr<Inkwell::CINKControl> controller;
    std::unique_ptr<Inkwell::CGdiCanvas> canvasAdapter;
    std::unique_ptr<Inkwell::CCharRouter> charRouter;
    std::unique_ptr<Inkwell::CClickTracker> clicks;
    std::unique_ptr<Inkwell::CWheelAccumulator> wheel;
    std::unique_ptr<Inkwell::SScrollBarFigures[]> shownBars; // [0] horizontal, [1] vertical
    Inkwell::IInputEnvironment* environment = nullptr;
    bool hasFocus = false;
    bool suppressHeldMoves = false;
    bool barsShown = false;
    int lastKeyDown = 0; // the virtual key of the last WM_KEYDOWN
};
