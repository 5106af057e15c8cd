/*
 * Carries the editor control's calls to the window system for one window. Invalidation and
 * scrolling take inclusive RectLib rectangles and hand them on exclusive, and a failing system
 * call throws. The caret is tracked here by two flags plus the requested size and position, which
 * later caret calls reuse. Initialise must run before any window call, since window, control and
 * canvas start null. Caret misuse, such as showing twice or hiding with no caret, throws before
 * the system is asked.
 */
#include "editor-control/view/CRenderer.h"

#include "editor-control/view/CWin32WindowSystem.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "framework/Exception.h"

#include <string>

namespace Inkwell {

namespace {

// IncToExc moves the far corner one past the last pixel: inclusive (0,0)-(9,9) becomes the RECT
// {0, 0, 10, 10}.
RECT ToExclusive(const RectLib::CRect& rect) {
    RectLib::CRect r = rect.IncToExc();
    return RECT{r.x0, r.y0, r.x1, r.y1};
}

} // namespace

CRenderer::CRenderer() : system(&CWin32WindowSystem::Instance()) {}

CRenderer::CRenderer(IWindowSystem* system) : system(system) {}

// Only stores the three pointers; nothing is checked or created here.
void CRenderer::Initialise(IInkEdit* controlValue, HWND windowValue, ICanvas* canvasValue) {
    control = controlValue;
    window = windowValue;
    canvas = canvasValue;
}

void CRenderer::InvalidateRect(const RectLib::CRect& rect) {
    // An empty rectangle makes no system call, so it cannot throw.
    if (rect.IsEmpty())
        return;
    if (!system->InvalidateRect(window, ToExclusive(rect)))
        throw fw::Exception("CRenderer::InvalidateRect() - InvalidateRect() failed");
}

void CRenderer::InvalidateRegion(const RectLib::CRectArea& region) {
    if (region.IsEmpty())
        return;
    // Each rectangle of the region's first rect list is invalidated on its own; if one fails, the
    // throw leaves the rest not invalidated.
    const RectLib::CRectList& list = region.GetRectList1();
    for (int i = 0; i < list.GetCount(); ++i)
        InvalidateRect(list[i]);
}

void CRenderer::ScrollWindow(int dx, int dy, const RectLib::CRect& source,
                             const RectLib::CRect& clip) {
    // With nothing to move or nowhere to show it, no scratch region is created.
    if (source.IsEmpty() || clip.IsEmpty())
        return;
    RECT scrollRect = ToExclusive(source);
    RECT clipRect = ToExclusive(clip);
    // The scratch region is created and deleted on every call. It is deleted before the result is
    // looked at, so the ERROR path keeps no region either.
    HRGN scratch = system->CreateScratchRegion();
    if (!scratch)
        throw fw::Exception("CRenderer::ScrollWindow() - CreateRectRgn() failed");
    int result = system->ScrollWindowEx(window, dx, dy, scrollRect, clipRect, scratch);
    system->DeleteRegion(scratch);
    // Where the system cannot move the pixels (a window that has never been
    // shown, under Wine), the clip is drawn again from the back bitmap
    // instead: the same picture, only slower.
    if (result == ERROR)
        InvalidateRect(clip);
}

void CRenderer::UpdateWindow() {
    if (!system->UpdateWindow(window))
        throw fw::Exception("CRenderer::UpdateWindow() - UpdateWindow() failed");
}

// Without a hook the message is dropped.
void CRenderer::Report(const std::string& message) {
    if (reportHook)
        reportHook(message);
}

// The message names the method, e.g. "CRenderer::ShowCaret() - Caret doesn't exist".
void CRenderer::RequireCaret(const char* method) const {
    if (!caretCreated)
        throw fw::Exception(std::string("CRenderer::") + method + "() - Caret doesn't exist");
}

// Shown implies created, so the created check runs first and gives the more basic message.
void CRenderer::RequireShown(const char* method) const {
    RequireCaret(method);
    if (!caretShown)
        throw fw::Exception(std::string("CRenderer::") + method + "() - Caret not visible");
}

// A system failure is only reported. The caret then counts as created and hidden with the
// requested size, so later calls go on working from the flags.
void CRenderer::CreateCaret(int width, int height) {
    if (caretCreated)
        throw fw::Exception("CRenderer::CreateCaret() - Caret already created");
    if (!system->CreateCaret(window, width, height))
        Report("CRenderer::CreateCaret() - CreateCaret() failed: " + system->LastErrorText());
    caretCreated = true;
    caretShown = false;
    caretWidth = width;
    caretHeight = height;
}

void CRenderer::DestroyCaret() {
    // The caret is hidden first so the shown flag never outlives it. caretCreated drops before the
    // system call, so a failing destroy still leaves no caret in the flags.
    RequireCaret("DestroyCaret");
    if (caretShown)
        HideCaret();
    caretCreated = false;
    if (!system->DestroyCaret())
        Report("CRenderer::DestroyCaret() - DestroyCaret() failed: " + system->LastErrorText());
}

// The position is stored even when the system call fails; RefreshCaret and GetCaretPos's fallback
// use the requested point.
void CRenderer::SetCaretPos(int x, int y) {
    RequireCaret("SetCaretPos");
    if (!system->SetCaretPos(x, y))
        Report("CRenderer::SetCaretPos() - SetCaretPos() failed");
    caretX = x;
    caretY = y;
}

void CRenderer::ShowCaret() {
    RequireCaret("ShowCaret");
    if (caretShown)
        throw fw::Exception("CRenderer::ShowCaret() - Caret already visible");
    if (!system->ShowCaret(window))
        Report("CRenderer::ShowCaret() - ShowCaret() failed: " + system->LastErrorText());
    caretShown = true;
}

void CRenderer::HideCaret() {
    RequireShown("HideCaret");
    if (!system->HideCaret(window))
        Report("CRenderer::HideCaret() - HideCaret() failed: " + system->LastErrorText());
    caretShown = false;
}

// The stored point seeds p and is returned when the system call fails, so the caller always gets a
// position.
fw::TPoint CRenderer::GetCaretPos() {
    RequireShown("GetCaretPos");
    POINT p{caretX, caretY};
    if (!system->GetCaretPos(p)) {
        Report("CRenderer::GetCaretPos() - GetCaretPos() failed: " + system->LastErrorText());
        return fw::TPoint(caretX, caretY);
    }
    return fw::TPoint(p.x, p.y);
}

// Rebuilds the shown caret from the stored width, height and position, in the same order as a
// fresh one. Every step is tried and a failure is only reported; the flags stay as they were.
void CRenderer::RefreshCaret() {
    RequireShown("RefreshCaret");
    if (!system->HideCaret(window))
        Report("CRenderer::RefreshCaret() - HideCaret() failed: " + system->LastErrorText());
    if (!system->DestroyCaret())
        Report("CRenderer::RefreshCaret() - DestroyCaret() failed: " + system->LastErrorText());
    if (!system->CreateCaret(window, caretWidth, caretHeight))
        Report("CRenderer::RefreshCaret() - CreateCaret() failed: " + system->LastErrorText());
    if (!system->SetCaretPos(caretX, caretY))
        Report("CRenderer::RefreshCaret() - SetCaretPos() failed: " + system->LastErrorText());
    if (!system->ShowCaret(window))
        Report("CRenderer::RefreshCaret() - ShowCaret() failed: " + system->LastErrorText());
}

// Without a caret, only the stored width changes. Unlike the other caret methods, failures here
// throw: e.g. a shown caret going from 2 to 3 pixels wide is destroyed, created 3 wide at the
// stored height and shown again.
void CRenderer::SetCaretXSize(int width) {
    if (width == caretWidth)
        return;
    caretWidth = width;
    if (!caretCreated)
        return;
    bool wasShown = caretShown;
    if (!system->DestroyCaret())
        throw fw::Exception("CRenderer::SetCaretXSize() - DestroyCaret() failed");
    // From here on no caret exists, whatever fails next.
    caretCreated = false;
    caretShown = false;
    if (!system->CreateCaret(window, caretWidth, caretHeight))
        throw fw::Exception("CRenderer::SetCaretXSize() - CreateCaret() failed");
    caretCreated = true;
    if (wasShown) {
        if (!system->ShowCaret(window))
            throw fw::Exception("CRenderer::SetCaretXSize() - ShowCaret() failed");
        caretShown = true;
    }
}

// Goes to the control, not to the window system.
void CRenderer::SetCursor(int cursor) {
    control->SetCursor(cursor);
}

// The screen position is converted to this window's client pixels; either call failing throws.
fw::TPoint CRenderer::GetCursorPos() {
    POINT p{0, 0};
    if (!system->GetCursorPos(p))
        throw fw::Exception("CRenderer::GetCursorPos() - GetCursorPos() failed");
    if (!system->ScreenToClient(window, p))
        throw fw::Exception("CRenderer::GetCursorPos() - ScreenToClient() failed");
    return fw::TPoint(p.x, p.y);
}

void CRenderer::CaptureMouse() {
    system->SetCapture(window);
}

void CRenderer::ReleaseMouse() {
    if (!system->ReleaseCapture())
        throw fw::Exception("CRenderer::ReleaseMouse() - ReleaseCapture() failed");
}

} // namespace Inkwell
