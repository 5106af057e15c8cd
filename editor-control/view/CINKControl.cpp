/*
 * Controller of the editor control: every component event and document operation passes through
 * Bracketed or Editing, which check initialisation, open a view change and, for programmatic
 * edits, one engine operation, then close both on every path. Editing also stops the search
 * workers before the action may touch the text. The modify block holds one view change and one
 * operation open across many calls and drops keyboard input until it ends. The edit mode switches
 * among edit, search and go-to-line here. IInkEdit notifications and services go to the host, or
 * do nothing when there is none.
 */
#include "CINKControl.h"

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CInkwellWindowParts.h"
#include "editor-control/view/CGdiTextMeasurer.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/CWin32Clipboard.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/CWindowLayout.h"
#include "editor-control/view/ICanvas.h"
#include "editor-control/view/IInkwellHost.h"
#include "editor-control/view/ScrollFigures.h"
#include "framework/Application.h"
#include "framework/Exception.h"

#include <algorithm>
#include <string>

namespace Inkwell {

namespace {

// Shows text in an error message box titled with the application's title; used when a modify block
// is opened twice and when the clipboard cannot be opened.
void ShowError(const std::string& text) {
    fw::TApplication& app = fw::Application();
    app.MessageBox(text, app.Title(), MB_ICONERROR);
}

} // namespace

// With a null system the renderer uses its default constructor. The text starts empty and bound to
// the engine, so reading it works before Initialise.
CINKControl::CINKControl(IWindowSystem* system)
    : layout(new CWindowLayout()), renderer(system ? new CRenderer(system) : new CRenderer()),
      editor(new CTextEditor()), frameRenderer(new CTextRenderer()), search(new CTextSearch()),
      text(new CText(editor.get())) {
    editor->SetClipboard(&CWin32Clipboard::Instance());
}

CINKControl::~CINKControl() {
    // No worker may read the text past this point, and the search goes
    // before the text it fences.
    search->StopAndJoinWorkers();
    // The explicit resets fix the order. Left to the compiler, members would go in reverse
    // declaration order, so the text would be destroyed first and the search after it.
    search.reset();
    layout.reset();
    renderer.reset();
    editor.reset();
    frameRenderer.reset();
    text.reset();
}

// A second call throws before anything changes. host is dereferenced here without a check, so it
// must not be null.
void CINKControl::Initialise(IInkwellHost* h, ICanvas* canvas, IWindowParts* parts) {
    if (initialised)
        throw fw::Exception("CINKControl::Initialise() - Already initialised");
    host = h;
    // The engine measures its cell on the canvas of the control's renderer.
    CCellMetrics::SetMeasurer(&CGdiTextMeasurer::Instance());
    // The control's own parts live only for this call, which is enough because Build uses parts
    // only while it runs.
    CInkwellWindowParts ownParts(this);
    layout->Build(this, parts ? *parts : ownParts);
    renderer->Initialise(this, host->GetWindow(), canvas);
    // A text set before Initialise may have been stripped; pendingChanged carries that into the
    // engine, then is cleared.
    editor->Initialise(this, frameRenderer.get(), pendingChanged);
    pendingChanged = false;
    search->Initialise(this, host->GetWindow());
    initialised = true;
    layout->InitialSize(host->GetClientWidth(), host->GetClientHeight(), true);
}

// Throws for example "CINKControl::Undo() - Control not initialised" when method is "Undo".
void CINKControl::RequireInitialised(const char* method) const {
    if (!initialised)
        throw fw::Exception(std::string("CINKControl::") + method + "() - Control not initialised");
}

// --- Text ---------------------------------------------------------------------

void CINKControl::SetBuffer(const wchar_t* buffer, int length) {
    // If the CText constructor throws, UseText is never reached and the current text stays in
    // place.
    bool stripped = false;
    std::unique_ptr<CText> newText(new CText(editor.get(), buffer, length, &stripped));
    UseText(std::move(newText), stripped);
}

void CINKControl::AdoptBuffer(std::unique_ptr<wchar_t[]> buffer, int length, int capacity) {
    bool stripped = false;
    std::unique_ptr<CText> newText(
        new CText(editor.get(), std::move(buffer), length, capacity, &stripped));
    UseText(std::move(newText), stripped);
}

// Workers are stopped first because they may still be reading the old text, which the move below
// destroys.
void CINKControl::UseText(std::unique_ptr<CText> newText, bool stripped) {
    FenceSearch();
    if (modifyBlockOpen) {
        // The new text starts a new document state: the open block ends here
        // rather than leaving an operation the engine no longer knows about.
        modifyBlockOpen = false;
        // Failures while closing are swallowed so that the new text is still put in place.
        try {
            editor->EndOperation();
        } catch (...) {
        }
        try {
            EndViewChange();
        } catch (...) {
        }
    }
    // Before Initialise there is no engine state or host to update: the text is only stored, and
    // stripped waits in pendingChanged for Initialise.
    if (!initialised) {
        text = std::move(newText);
        pendingChanged = stripped;
        return;
    }
    // The engine switches to the new text while the old one still exists; the assignment below
    // then destroys the old text.
    editor->SetText(newText.get(), stripped);
    text = std::move(newText);
    layout->InitialSize(host->GetClientWidth(), host->GetClientHeight(), false);
    // The document's state starts afresh: tell the component's listeners.
    NotifyCursorMove(editor->GetCursorY(), editor->GetCursorIP(), editor->GetCursorX());
    NotifyChangedChange();
}

void CINKControl::FenceSearch() {
    search->StopAndJoinWorkers();
}

// --- Brackets -----------------------------------------------------------------

void CINKControl::BeginViewChange() {
    // Depth 0 becomes 1 and the view and mode are taken. A nested call, 1 becoming 2, only counts.
    if (viewChangeDepth++ > 0)
        return;
    frameRenderer->Reset();
    savedViewX = editor->GetViewX();
    savedViewY = editor->GetViewY();
    savedEditMode = editMode;
    modeAtOutermost = editMode;
}

void CINKControl::EndViewChange() {
    // The guard keeps the depth at zero for an end without a begin.
    if (viewChangeDepth > 0)
        --viewChangeDepth;
    const int dx = editor->GetViewX() - savedViewX;
    const int dy = editor->GetViewY() - savedViewY;
    const INKEditMode oldMode = savedEditMode;
    // The next end presents against what is presented now, whatever happens.
    savedViewX = editor->GetViewX();
    savedViewY = editor->GetViewY();
    savedEditMode = editMode;
    const bool outermost = viewChangeDepth == 0;
    // Only the outermost end fires the mode event. Edit at the outermost begin, then Search after
    // a nested toggle, fires Search once when the outer bracket closes.
    const bool fireMode = outermost && editMode != modeAtOutermost;
    if (outermost)
        modeAtOutermost = editMode;
    // If the layout throws, the mode event still fires before the exception passes on, so
    // listeners stay in step with editMode.
    try {
        layout->ViewChanged(dx, dy, editMode != oldMode, oldMode);
    } catch (...) {
        if (fireMode)
            NotifyEditModeChange(editMode);
        throw;
    }
    if (fireMode)
        NotifyEditModeChange(editMode);
}

// The view change is outermost and the engine operation sits inside it; they close in reverse
// order. Failures while closing are swallowed so that the action's own exception is the one
// rethrown.
template <class F>
void CINKControl::Bracketed(const char* method, bool engineOperation, bool blockAware, F&& action) {
    RequireInitialised(method);
    // The open modify block already provides the view change and the operation, so the action runs
    // bare.
    if (blockAware && modifyBlockOpen) {
        action();
        return;
    }
    BeginViewChange();
    try {
        if (engineOperation) {
            editor->BeginOperation(0);
            try {
                action();
            } catch (...) {
                try {
                    editor->EndOperation();
                } catch (...) {
                }
                throw;
            }
            // A throw from this EndOperation is caught by the outer handler, which still closes
            // the view change.
            editor->EndOperation();
        } else {
            action();
        }
    } catch (...) {
        try {
            EndViewChange();
        } catch (...) {
        }
        throw;
    }
    EndViewChange();
}

template <class F>
void CINKControl::Editing(const char* method, bool engineOperation, bool blockAware, F&& action) {
    // The fence runs inside the bracket, after the initialisation check and also when a
    // block-aware action runs bare inside a modify block.
    Bracketed(method, engineOperation, blockAware, [&] {
        FenceSearch();
        action();
    });
}

// --- Window events ----------------------------------------------------------------

void CINKControl::Resize(int width, int height) {
    // A resize is noted even before Initialise, and it is not bracketed: the layout handles its
    // own drawing.
    NoteRelayout();
    if (initialised)
        layout->Resize(width, height);
}

// Example: an extent of 80 and column 100 gives column 79. An extent of 0 gives column 0.
void CINKControl::HorzScroll(int column, bool clampToExtent) {
    if (column < 0)
        column = 0;
    if (clampToExtent) {
        const int extent = GetHorzScrollExtent();
        if (column >= extent)
            column = std::max(extent - 1, 0);
    }
    SetView(column, editor->GetViewY());
}

// Example: with 5 lines, 7 gives 4 and -2 gives 0.
int CINKControl::ViewLineInText(int line) const {
    const int lineCount = text->GetLineCount();
    if (line < 0)
        line = 0;
    if (line >= lineCount)
        line = std::max(lineCount - 1, 0);
    return line;
}

void CINKControl::VertScroll(int line) {
    SetView(editor->GetViewX(), ViewLineInText(line));
}

void CINKControl::SetView(int column, int line) {
    Bracketed("SetView", false, false, [&] { editor->SetViewPosition(column, line); });
}

void CINKControl::FocusGained() {
    NoteRelayout();
    Bracketed("FocusGained", false, false, [&] { layout->FocusGained(); });
}

void CINKControl::FocusLost() {
    NoteRelayout();
    Bracketed("FocusLost", false, false, [&] { layout->FocusLost(); });
}

void CINKControl::MouseDown(fw::TMouseButton button, fw::TShiftState shift, int x, int y) {
    Bracketed("MouseDown", false, false, [&] { layout->MouseDown(button, shift, x, y); });
}

void CINKControl::MouseUp(fw::TMouseButton button, int x, int y) {
    Bracketed("MouseUp", false, false, [&] { layout->MouseUp(button, x, y); });
}

void CINKControl::MouseMove(fw::TShiftState shift, int x, int y) {
    Bracketed("MouseMove", false, false, [&] { layout->MouseMove(shift, x, y); });
}

void CINKControl::DoubleClick(fw::TMouseButton button, int x, int y) {
    Bracketed("DoubleClick", false, false, [&] { layout->DoubleClick(button, x, y); });
}

void CINKControl::TripleClick(fw::TMouseButton button, int x, int y) {
    Bracketed("TripleClick", false, false, [&] { layout->TripleClick(button, x, y); });
}

void CINKControl::MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift) {
    Bracketed("MouseWheel", false, false,
              [&] { layout->MouseWheel(notches, linesPerNotch, shift); });
}

// While the host changes the text in a modify block the keyboard is
// blocked, as while a plug-in runs: keys and characters that arrive are
// dropped here, not held for the block's end (their edits would land inside
// the block's one undo step, or act on a text the user has not seen yet).
void CINKControl::CharCommand(fw::TShiftState shift, int character) {
    if (modifyBlockOpen)
        return;
    Bracketed("CharCommand", false, false, [&] {
        // Workers are stopped only in edit mode. In the search or go-to-line bar they keep running
        // while the key is handled.
        if (editMode == INKEditMode_Edit)
            FenceSearch();
        layout->CharCommand(shift, character);
    });
}

void CINKControl::KeyDown(int virtualKey, fw::TShiftState shift) {
    if (modifyBlockOpen)
        return;
    Bracketed("KeyDown", false, false, [&] {
        if (editMode == INKEditMode_Edit)
            FenceSearch();
        layout->KeyDown(virtualKey, shift);
    });
}

void CINKControl::Char(int character, bool shift, int repeat) {
    if (modifyBlockOpen)
        return;
    Bracketed("Char", false, false, [&] {
        if (editMode == INKEditMode_Edit)
            FenceSearch();
        layout->Char(character, shift, repeat);
    });
}

void CINKControl::CaptureLost() {
    Bracketed("CaptureLost", false, false, [&] { layout->CaptureLost(); });
}

// Painting opens no view change. Before Initialise it does nothing.
void CINKControl::Paint(const RectLib::CRect& clip) {
    if (initialised)
        layout->Paint(clip);
}

void CINKControl::SearchDone(CSearchWorkerThread* worker) {
    Bracketed("SearchDone", false, false, [&] { search->OnWorkerDone(worker); });
}

void CINKControl::Timer(unsigned int id) {
    Bracketed("Timer", false, false, [&] { layout->Timer(id); });
}

// --- Document operations -------------------------------------------------------------

void CINKControl::Paste(bool select) {
    // Clipboard, undo and redo commands open no engine operation here and are not block-aware.
    // Inside a modify block they still open a nested view change.
    Editing("Paste", false, false, [&] { editor->Paste(select); });
}

void CINKControl::Cut() {
    Editing("Cut", false, false, [&] { editor->Cut(); });
}

// Selecting changes no text, so the workers are left running.
void CINKControl::SelectAll() {
    Bracketed("SelectAll", false, true, [&] { editor->SelectAll(); });
}

void CINKControl::RemoveSelectedText() {
    Editing("RemoveSelectedText", false, false, [&] { editor->RemoveSelectedText(); });
}

void CINKControl::Undo() {
    Editing("Undo", false, false, [&] { editor->Undo(); });
}

void CINKControl::Redo() {
    Editing("Redo", false, false, [&] { editor->Redo(); });
}

void CINKControl::ToggleSearchMode() {
    Bracketed("ToggleSearchMode", false, false, [&] {
        // Each branch throws if the mode changed under it; the bracket then closes the view change
        // and the exception passes on.
        if (editMode == INKEditMode_Search)
            DisableSearch();
        else
            EnableSearch();
    });
}

void CINKControl::SetViewLine(int line) {
    // A negative line is refused; one past the last line shows the last.
    Bracketed("SetViewLine", true, true,
              [&] { editor->SetViewPosition(0, line < 0 ? line : ViewLineInText(line)); });
}

void CINKControl::ShowCursor() {
    Bracketed("ShowCursor", true, true, [&] { editor->ScrollToCursorText(); });
}

void CINKControl::SetCursorLocation(CTextLocation location) {
    Bracketed("SetCursorLocation", true, true,
              [&] { editor->MoveCursorToIP(location.x, location.y, false); });
}

// Each programmatic edit is one engine operation, so one undo step. Inside a modify block it joins
// the block's single operation.
void CINKControl::Insert(int index, const tlib::TString& s) {
    Editing("Insert", true, true, [&] { editor->Insert(index, s); });
}
void CINKControl::Insert(CTextLocation location, const tlib::TString& s) {
    Editing("Insert", true, true, [&] { editor->Insert(location, s); });
}
void CINKControl::Remove(int start, int end) {
    Editing("Remove", true, true, [&] { editor->Remove(start, end); });
}
void CINKControl::Remove(CTextLocation start, CTextLocation end) {
    Editing("Remove", true, true, [&] { editor->Remove(start, end); });
}
void CINKControl::RemoveLength(CTextLocation location, int length) {
    Editing("RemoveLength", true, true, [&] { editor->RemoveLength(location, length); });
}
void CINKControl::RemoveLength(int index, int length) {
    Editing("RemoveLength", true, true, [&] { editor->RemoveLength(index, length); });
}
void CINKControl::Replace(int start, int end, const tlib::TString& s) {
    Editing("Replace", true, true, [&] { editor->Replace(start, end, s); });
}
void CINKControl::Replace(CTextLocation start, CTextLocation end, const tlib::TString& s) {
    Editing("Replace", true, true, [&] { editor->Replace(start, end, s); });
}
void CINKControl::ReplaceLength(CTextLocation location, int length, const tlib::TString& s) {
    Editing("ReplaceLength", true, true, [&] { editor->ReplaceLength(location, length, s); });
}
void CINKControl::ReplaceLength(int index, int length, const tlib::TString& s) {
    Editing("ReplaceLength", true, true, [&] { editor->ReplaceLength(index, length, s); });
}
void CINKControl::InsertLine(int line, const tlib::TString& s) {
    // Line operations go to the text directly, yet still run inside the operation and the view
    // change opened here.
    Editing("InsertLine", true, true, [&] { text->InsertLine(line, s); });
}
void CINKControl::InsertLines(int line, const tlib::TString* lines, int count) {
    Editing("InsertLines", true, true, [&] { text->InsertLines(line, lines, count); });
}
void CINKControl::RemoveLine(int line) {
    Editing("RemoveLine", true, true, [&] { text->RemoveLine(line); });
}
void CINKControl::RemoveLines(int line, int count) {
    Editing("RemoveLines", true, true, [&] { text->RemoveLines(line, count); });
}
void CINKControl::ReplaceLine(int line, const tlib::TString& s) {
    Editing("ReplaceLine", true, true, [&] { text->ReplaceLine(line, s); });
}
void CINKControl::ReplaceLines(int line, int count, const tlib::TString* lines, int newCount) {
    Editing("ReplaceLines", true, true, [&] { text->ReplaceLines(line, count, lines, newCount); });
}

void CINKControl::Write(const tlib::TString& s, bool select) {
    // Block-aware but with no engine operation of its own; the engine's Write call is left to
    // group its changes.
    Editing("Write", false, true, [&] { editor->Write(s, select); });
}

// Not bracketed and not checked for initialisation: the flag is set on the engine, and no repaint
// or notification is sent from here.
void CINKControl::ResetChanged() {
    editor->ResetChanged();
}

void CINKControl::SetChanged() {
    editor->SetChanged();
}

void CINKControl::BeginModifyBlock() {
    RequireInitialised("BeginModifyBlock");
    if (modifyBlockOpen) {
        // Reported, then refused: the open block stays as it is.
        ShowError("CINKControl::BeginModifyBlock() - Modify block already open");
        throw fw::Exception("CTextEditor::BeginOperation() - Operation already begun");
    }
    // Workers are stopped once for the whole block; the edits inside it fence again themselves.
    FenceSearch();
    BeginViewChange();
    try {
        // If the operation cannot begin, the view change just opened is closed and the block stays
        // shut.
        editor->BeginOperation(0);
    } catch (...) {
        try {
            EndViewChange();
        } catch (...) {
        }
        throw;
    }
    modifyBlockOpen = true;
    relaidOutInBlock = false;
}

// Remembered for the block's end (a bar opened and closed again inside the
// block leaves the mode as it was, so the mode alone does not tell).
void CINKControl::NoteRelayout() {
    // Example: a focus change inside a block sets the flag, and the flag stays set until
    // EndModifyBlock clears it, even if the mode is restored.
    relaidOutInBlock = relaidOutInBlock || modifyBlockOpen;
}

void CINKControl::EndModifyBlock() {
    if (!modifyBlockOpen)
        throw fw::Exception("CINKControl::EndModifyBlock() - No Modify block open");
    // The flag is cleared before anything can throw, so a failing end still leaves the block
    // closed and the keyboard usable.
    modifyBlockOpen = false;
    // A bar shown or hidden, a new size or a focus change inside the block
    // laid the areas out or drew them against the text as it was then,
    // while the block's changes were still to come: the window is drawn
    // again whole.
    const bool relaidOut = relaidOutInBlock || editMode != modeAtOutermost;
    relaidOutInBlock = false;
    try {
        editor->EndOperation();
    } catch (...) {
        try {
            EndViewChange();
        } catch (...) {
        }
        throw;
    }
    EndViewChange();
    // The full repaint runs only after both the operation and the view change closed without
    // throwing.
    if (relaidOut)
        layout->RepaintAll();
}

// --- Scroll figures ---------------------------------------------------------------------

int CINKControl::GetHorzScrollExtent() const {
    return HorzScrollExtent(editor->GetWidestWidth(), editor->GetViewWidth());
}

int CINKControl::GetVertScrollExtent() const {
    return VertScrollExtent(text->GetLineCount(), editor->GetViewHeight());
}

// --- Edit modes -----------------------------------------------------------------------------

void CINKControl::EnableSearch() {
    // Starts a new search from the cursor. The overload with backwards repeats the last search
    // from the cursor instead.
    EnableSearchMode(false, false);
}

void CINKControl::EnableSearch(bool backwards) {
    EnableSearchMode(true, backwards);
}

void CINKControl::EnableSearchMode(bool repeatLast, bool backwards) {
    if (editMode == INKEditMode_Search)
        throw fw::Exception("CINKControl::EnableSearch() - Already in search mode");
    // A blocked engine makes the call a silent no-op, not an error.
    if (editor->GetBlocked())
        return;
    const INKEditMode previous = editMode;
    // The mode changes before the search starts and is restored if the start throws, so a failed
    // start leaves the control in its old mode.
    editMode = INKEditMode_Search;
    try {
        if (repeatLast)
            search->LastSearch(editor->GetCursorIndex(), backwards);
        else
            search->SearchStart(editor->GetCursorIndex(), false);
    } catch (...) {
        editMode = previous;
        throw;
    }
    NoteRelayout();
    layout->ShowSearchBar();
}

void CINKControl::DisableSearch() {
    if (editMode != INKEditMode_Search)
        throw fw::Exception("CINKControl::DisableSearch() - Not in search mode");
    // The mode returns to edit before the search is finished and the editor shown.
    editMode = INKEditMode_Edit;
    search->SearchFinish();
    NoteRelayout();
    layout->ShowEditor();
}

void CINKControl::ToggleGotoLineMode() {
    // A blocked engine ignores the toggle before any bracket opens.
    if (editor->GetBlocked())
        return;
    Bracketed("ToggleGotoLineMode", false, false, [&] {
        // From search mode the search is finished first, so the test below sees edit mode and
        // opens the go-to-line bar; the toggle moves from search straight to go-to-line.
        if (editMode == INKEditMode_Search) {
            editMode = INKEditMode_Edit;
            search->SearchFinish();
        }
        if (editMode == INKEditMode_Edit) {
            editMode = INKEditMode_GotoLine;
            // The number starts empty each time the bar opens.
            gotoLine = 0;
            NoteRelayout();
            layout->ShowGotoLineBar();
        } else {
            editMode = INKEditMode_Edit;
            NoteRelayout();
            layout->ShowEditor();
        }
    });
}

void CINKControl::SetGotoLine(int number) {
    gotoLine = number;
    if (number != 0)
        editor->GotoLine(number - 1);
}

// --- IInkEdit services -----------------------------------------------------------------------

void CINKControl::NotifyCursorMove(int y, int ip, int x) {
    // Before Initialise the host is null and every notification is dropped.
    if (host)
        host->FireCursorMove(y, ip, x);
}

void CINKControl::NotifyChangedChange() {
    if (host)
        host->FireChangedChange(editor->GetChanged(), editor->GetTextChanged());
}

void CINKControl::NotifyEditModeChange(INKEditMode mode) {
    if (host)
        host->FireEditModeChange(mode);
}

void CINKControl::NotifyUndoStateChange(bool canUndo, bool canRedo) {
    if (host)
        host->FireUndoStateChange(canUndo, canRedo);
}

bool CINKControl::OpenClipboard() {
    // Returns false when the host opened the clipboard, and true after showing the error.
    if (host && host->OpenClipboard())
        return false;
    ShowError("Clipboard Error");
    return true;
}

unsigned int CINKControl::SetTimer(unsigned int milliseconds, unsigned int) {
    // The timer id passed in is not used: the host timer is always 1, and 1 is returned.
    if (!host || !host->StartTimer(1, milliseconds))
        throw fw::Exception("CWindowArea::SetTimer() - SetTimer() failed");
    return 1;
}

void CINKControl::KillTimer(unsigned int timerId) {
    if (!host || !host->StopTimer(timerId))
        throw fw::Exception("CWindowArea::SetTimer() - KillTimer() failed");
}

// Gives 0 when there is no host.
unsigned int CINKControl::GetColor() {
    return host ? host->GetColor() : 0;
}

void CINKControl::SetCursor(int cursor) {
    if (host)
        host->SetMouseCursor(cursor);
}

bool CINKControl::QueryComponentState() {
    // Reports whether the host currently has the focus; false without a host.
    return host && host->HasFocus();
}

} // namespace Inkwell
