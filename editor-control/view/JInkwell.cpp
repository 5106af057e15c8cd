/*
 * Implements the editor component: a framework custom control that owns the controller and hands
 * it an adapter over its own canvas, and that serves the controller as its host (window, client
 * size, the four events, colour, mouse cursor, timers, clipboard). Most document calls forward to
 * the controller, its text editor or its text, then call UpdateWindowState; edits and view moves
 * skip that call while a modify block is open, and EndModify makes it once. Paint does nothing
 * until Initialise has run, and nothing after ShutDown has reset the controller. ShutDown destroys
 * the window before the controller and runs from both BeforeDestruction and the destructor.
 */
#include "JInkwell.h"

#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/CCharRouter.h"
#include "editor-control/view/CClickTracker.h"
#include "editor-control/view/CGdiCanvas.h"
#include "editor-control/view/CINKControl.h"
#include "editor-control/view/CWheelAccumulator.h"
#include "editor-control/view/IInputEnvironment.h"
#include "editor-control/view/ScrollFigures.h"
#include "framework/Canvas.h"
#include "framework/Exception.h"

#include <cwchar>
#include <utility>

using Inkwell::CTextLocation;
using tlib::TString;

// The controller, character router, click tracker, wheel accumulator and an array of two
// scroll-bar figure records are made here; the canvas adapter is made only in Initialise.
JInkwell::JInkwell(fw::TComponent* owner)
    : fw::TCustomControl(owner), controller(new Inkwell::CINKControl()),
      charRouter(new Inkwell::CCharRouter()), clicks(new Inkwell::CClickTracker()),
      wheel(new Inkwell::CWheelAccumulator()), shownBars(new Inkwell::SScrollBarFigures[2]) {
    // The control starts with the window colour instead of its parent's, and it takes part in tab
    // navigation.
    SetColor(fw::clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // The control captures the mouse itself (for a drag), and its painting
    // covers the whole client area.
    SetControlStyle((ControlStyle() & ~fw::csCaptureMouse) | fw::csOpaque);
}

// By the time the destructor runs, BeforeDestruction has normally run ShutDown already, so this is
// its second call.
JInkwell::~JInkwell() {
    ShutDown();
}

// ShutDown runs before the framework's own BeforeDestruction, so the window and the controller are
// gone before the framework's later destruction steps.
void JInkwell::BeforeDestruction() {
    ShutDown();
    fw::TCustomControl::BeforeDestruction();
}

// The window goes before the controller: messages that its destruction
// sends (focus loss among them) no longer reach the control, and no search
// worker can post to it. Then the controller joins the workers and frees
// everything it owns.
void JInkwell::ShutDown() {
    SetDestroying();
    DestroyHandle();
    controller.reset();
    // The adapter is reset after the controller, which was given a pointer to it in Initialise.
    canvasAdapter.reset();
}

void JInkwell::CreateParams(fw::TCreateParams& params) {
    fw::TCustomControl::CreateParams(params);
    params.ClassName = L"JInkwell";
    params.Style |= WS_HSCROLL | WS_VSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without CS_HREDRAW and CS_VREDRAW, a resize does not invalidate the whole client, so only
    // what the layout invalidates is painted again.
    params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
}

void JInkwell::Initialise() {
    // The adapter wraps the control's framework canvas and is kept as a member because the
    // controller holds on to its pointer.
    canvasAdapter.reset(new Inkwell::CGdiCanvas(Canvas()));
    controller->Initialise(this, canvasAdapter.get());
    UpdateWindowState();
}

void JInkwell::Paint() {
    // The controller is null after ShutDown, and it is not yet initialised before Initialise; in
    // both cases nothing is painted.
    if (!controller || !controller->IsInitialised())
        return;
    // The framework's clip rectangle is right and bottom exclusive, while the controller takes an
    // inclusive one. A clip of (10, 20)-(110, 60) becomes CRect(10, 20, 109, 59); a reversed clip
    // is swapped into order first, and an empty one returns without painting.
    fw::TRect clip = Canvas()->ClipRect();
    int left = clip.Left, top = clip.Top, right = clip.Right, bottom = clip.Bottom;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (left == right || top == bottom)
        return;
    controller->Paint(RectLib::CRect(left, top, right - 1, bottom - 1));
}

// A null value makes Environment fall back to the running system's values.
void JInkwell::SetInputEnvironment(Inkwell::IInputEnvironment* value) {
    environment = value;
}

Inkwell::IInputEnvironment& JInkwell::Environment() {
    if (environment)
        return *environment;
    return Inkwell::CSystemInputEnvironment::Instance();
}

// --- IInkwellHost -------------------------------------------------------------

HWND JInkwell::GetWindow() {
    // The result is null while no handle is allocated; StartTimer, StopTimer and OpenClipboard
    // likewise answer false then, without calling the system.
    return HandleAllocated() ? Handle() : nullptr;
}

int JInkwell::GetClientWidth() {
    return ClientWidth();
}

int JInkwell::GetClientHeight() {
    return ClientHeight();
}

// Each Fire method calls its event only while that event is assigned.
void JInkwell::FireCursorMove(int y, int ip, int x) {
    if (OnCursorMove)
        OnCursorMove(this, y, ip, x);
}

void JInkwell::FireChangedChange(bool changed, bool textChanged) {
    if (OnChangedChange)
        OnChangedChange(this, changed, textChanged);
}

void JInkwell::FireEditModeChange(Inkwell::INKEditMode mode) {
    if (OnEditModeChange)
        OnEditModeChange(this, mode);
}

void JInkwell::FireUndoStateChange(bool canUndo, bool canRedo) {
    if (OnUndoStateChange)
        OnUndoStateChange(this, canUndo, canRedo);
}

unsigned int JInkwell::GetColor() {
    return static_cast<unsigned int>(Color());
}

void JInkwell::SetMouseCursor(int cursor) {
    fw::TCustomControl::SetCursor(static_cast<fw::TCursor>(cursor));
}

bool JInkwell::StartTimer(unsigned int id, unsigned int milliseconds) {
    // False is returned both without a handle and when the system refuses. With no callback given,
    // the timer's messages arrive at this window under the same identifier.
    return HandleAllocated() && ::SetTimer(Handle(), id, milliseconds, nullptr) != 0;
}

bool JInkwell::StopTimer(unsigned int id) {
    return HandleAllocated() && ::KillTimer(Handle(), id) != 0;
}

bool JInkwell::OpenClipboard() {
    return HandleAllocated() && ::OpenClipboard(Handle()) != 0;
}

// --- The document -------------------------------------------------------------

void JInkwell::SetBuffer(const wchar_t* buffer, int length) {
    // A null buffer is accepted only with length -1, and it then stands for empty text. A non-null
    // buffer with length -1 is measured up to its terminating NUL, so (L"abc", -1) passes length
    // 3.
    static const wchar_t empty[1] = {0};
    if (!buffer) {
        if (length != -1)
            throw fw::Exception("JInkwell::SetBuffer() - Invalid buffer pointer");
        buffer = empty;
        length = 0;
    } else if (length == -1) {
        length = static_cast<int>(std::wcslen(buffer));
    }
    controller->SetBuffer(buffer, length);
    UpdateWindowState();
}

void JInkwell::AdoptBuffer(wchar_t* buffer, int length, int capacity) {
    // The buffer is owned from this line on: when the check throws, the unique_ptr frees it. A
    // null buffer is allowed only with length 0, and the capacity is passed through unchecked.
    std::unique_ptr<wchar_t[]> owned(buffer);
    if (!owned && length != 0)
        throw fw::Exception("JInkwell::AdoptBuffer() - Invalid buffer pointer");
    controller->AdoptBuffer(std::move(owned), length, capacity);
    UpdateWindowState();
}

void JInkwell::Paste(bool select) {
    controller->Paste(select);
    UpdateWindowState();
}

void JInkwell::CopySelection() {
    // Copying changes neither the document nor the view, so no UpdateWindowState call follows it.
    controller->GetTextEditor()->CopySelection();
}

void JInkwell::Cut() {
    controller->Cut();
    UpdateWindowState();
}

void JInkwell::RemoveSelectedText() {
    controller->RemoveSelectedText();
    UpdateWindowState();
}

void JInkwell::SelectAll() {
    controller->SelectAll();
    UpdateWindowState();
}

void JInkwell::Undo() {
    controller->Undo();
    UpdateWindowState();
}

void JInkwell::Redo() {
    controller->Redo();
    UpdateWindowState();
}

bool JInkwell::GetCanUndo() {
    return controller->GetTextEditor()->GetCanUndo();
}

bool JInkwell::GetCanRedo() {
    return controller->GetTextEditor()->GetCanRedo();
}

int JInkwell::GetViewLine() {
    return controller->GetTextEditor()->GetViewY();
}

// Edits and view moves inside a modify block leave the scroll bars alone
// until the block ends.
#define INK_REFRESH_UNLESS_BLOCK()                                                                 \
    if (!controller->IsModifyBlock())                                                              \
    UpdateWindowState()

void JInkwell::SetViewLine(int line) {
    controller->SetViewLine(line);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::ShowCursor() {
    controller->ShowCursor();
    INK_REFRESH_UNLESS_BLOCK();
}

unsigned JInkwell::GetChangeCount() {
    return controller->GetText()->GetChangeCount();
}

int JInkwell::GetCursorX() {
    return controller->GetTextEditor()->GetCursorX();
}

int JInkwell::GetCursorY() {
    return controller->GetTextEditor()->GetCursorY();
}

int JInkwell::GetCursorIP() {
    return controller->GetTextEditor()->GetCursorIP();
}

void JInkwell::SetCursorLocation(CTextLocation location) {
    controller->SetCursorLocation(location);
    INK_REFRESH_UNLESS_BLOCK();
}

bool JInkwell::GetChanged() {
    return controller->GetTextEditor()->GetChanged();
}

bool JInkwell::GetTextChanged() {
    return controller->GetTextEditor()->GetTextChanged();
}

void JInkwell::ResetChanged() {
    // Setting and resetting the changed flag make no UpdateWindowState call, even outside a modify
    // block.
    controller->ResetChanged();
}

void JInkwell::SetChanged() {
    controller->SetChanged();
}

Inkwell::INKEditMode JInkwell::GetEditMode() {
    return controller->GetEditMode();
}

void JInkwell::ToggleSearchMode() {
    // Mode toggles update the window every time, whether or not a modify block is open.
    controller->ToggleSearchMode();
    UpdateWindowState();
}

void JInkwell::ToggleGotoLineMode() {
    controller->ToggleGotoLineMode();
    UpdateWindowState();
}

Flow::ISource* JInkwell::GetTextSource() {
    // The read position is reset on each call, so every caller reads the source from its
    // beginning.
    Inkwell::CText* text = controller->GetText();
    text->ResetRead();
    return text;
}

const wchar_t* JInkwell::GetText() {
    Inkwell::CText* text = controller->GetText();
    const wchar_t* units = text->GetBuffer();
    // The stored text's capacity is always larger than its size: the unit
    // after the text is free and never read by the search workers, so it
    // takes the terminating NUL.
    const_cast<wchar_t*>(units)[text->GetTextSize()] = 0;
    return units;
}

int JInkwell::GetTextLength() {
    return controller->GetText()->GetTextLength();
}

int JInkwell::GetTextSize() {
    return controller->GetText()->GetTextSize();
}

TString JInkwell::GetLine(int line) {
    Inkwell::CText* text = controller->GetText();
    const wchar_t* units = text->GetLineText(line);
    const int size = text->GetLineTextSize(line);
    // A line of size 0 gives a default TString; a longer line gives a string built from its size
    // units.
    return size > 0 ? TString(static_cast<uint32_t>(size), units) : TString();
}

int JInkwell::GetLineLength(int line) {
    return controller->GetText()->GetLineTextLength(line);
}

int JInkwell::GetNumLines() {
    return controller->GetText()->GetLineCount();
}

void JInkwell::Insert(int index, TString text) {
    controller->Insert(index, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Insert(CTextLocation location, TString text) {
    controller->Insert(location, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Remove(int start, int end) {
    controller->Remove(start, end);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Remove(CTextLocation start, CTextLocation end) {
    controller->Remove(start, end);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::RemoveLength(CTextLocation location, int length) {
    controller->RemoveLength(location, length);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::RemoveLength(int index, int length) {
    controller->RemoveLength(index, length);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Replace(int start, int end, TString text) {
    controller->Replace(start, end, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Replace(CTextLocation start, CTextLocation end, TString text) {
    controller->Replace(start, end, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::ReplaceLength(CTextLocation location, int length, TString text) {
    controller->ReplaceLength(location, length, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::ReplaceLength(int index, int length, TString text) {
    controller->ReplaceLength(index, length, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::InsertLine(int line, TString text) {
    controller->InsertLine(line, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::InsertLines(int line, TString* lines, int count) {
    controller->InsertLines(line, lines, count);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::RemoveLine(int line) {
    controller->RemoveLine(line);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::RemoveLines(int line, int count) {
    controller->RemoveLines(line, count);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::ReplaceLine(int line, TString text) {
    controller->ReplaceLine(line, text);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::ReplaceLines(int line, int count, TString* lines, int newCount) {
    controller->ReplaceLines(line, count, lines, newCount);
    INK_REFRESH_UNLESS_BLOCK();
}

void JInkwell::Write(TString text, bool select) {
    controller->Write(text, select);
    INK_REFRESH_UNLESS_BLOCK();
}

#undef INK_REFRESH_UNLESS_BLOCK

void JInkwell::BeginModify() {
    // Edits and view moves made after this call skip UpdateWindowState until EndModify is called.
    controller->BeginModifyBlock();
}

void JInkwell::EndModify() {
    controller->EndModifyBlock();
    // Closing the block updates the window once for everything that was done inside it.
    UpdateWindowState();
}

bool JInkwell::IsModifyBlock() {
    return controller->IsModifyBlock();
}

int JInkwell::BufferPos(int line, int index) {
    // The text takes the index within the line first and the line second, the reverse of this
    // method's order.
    return controller->GetText()->GetIndex(index, line);
}

int JInkwell::LineFromPos(int index) {
    return controller->GetText()->LineFromIndex(index);
}

void JInkwell::ClearUndoBuffers() {
    controller->GetTextEditor()->ClearUndoBuffers();
}

// Blocking is set on the text editor alone, and no UpdateWindowState call follows it.
void JInkwell::SetBlocked(bool blocked) {
    controller->GetTextEditor()->SetBlocked(blocked);
}
