/*
 * One area of the control. It converts between area-local and client coordinates, and forwards
 * caret, cursor, invalidation and scrolling to the shared renderer. Mouse capture and timers go to
 * the layout, and input events go to the input window when there is one. The output draws into the
 * back bitmap. Exchange swaps it with the front bitmap, which the layout copies to the screen, and
 * records where that front was shown. Present invalidates what a move exposed before exchanging;
 * RedrawAll repaints the whole back first.
 */
#include "editor-control/view/CWindowArea.h"

#include "editor-control/view/CRenderer.h"
#include "editor-control/view/CWindowInput.h"
#include "editor-control/view/CWindowLayout.h"
#include "editor-control/view/CWindowOutput.h"
#include "editor-control/view/ICanvas.h"

namespace Inkwell {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::RectWH;

CWindowArea::CWindowArea(CWindowLayout* layout, CRenderer* renderer, CWindowInput* inputValue,
                         CWindowOutput* outputValue, IBitmap* backValue, IBitmap* frontValue)
    : layout(layout), renderer(renderer), back(backValue), front(frontValue), input(inputValue),
      output(outputValue) {
    // Both canvases get identical setup because Exchange swaps them, so either one can become the
    // back.
    back->GetCanvas()->SetTextTransparent(true);
    front->GetCanvas()->SetTextTransparent(true);
    output->PrepareCanvas(back->GetCanvas());
    output->PrepareCanvas(front->GetCanvas());
}

CWindowArea::~CWindowArea() = default;

void CWindowArea::InvalidateRect(const CRect& rect) {
    // Area-local to client coordinates: adds the area's x and y.
    renderer->InvalidateRect(rect.Offset(x, y));
}

void CWindowArea::InvalidateRegion(const CRectArea& region) {
    if (region.IsEmpty())
        return;
    renderer->InvalidateRegion(CRectArea::Offset(region, x, y));
}

void CWindowArea::ScrollWindow(const CRect& source, int destX, int destY, const CRect& clip) {
    if (source.IsEmpty() || clip.IsEmpty())
        return;
    // Example with the area at the origin: clip (0,0)-(99,99), source (0,-10)-(99,89), destination
    // (0,0) gives dy 10 and a landing of the whole clip. copied is (0,10)-(99,99), scrolled from
    // (0,0)-(99,89), and the strip (0,0)-(99,9) is invalidated.
    CRect clientSource = source.Offset(x, y);
    CRect clientClip = clip.Offset(x, y);
    int dx = destX - source.x0;
    int dy = destY - source.y0;
    CRect landing;
    // The moved source misses the clip entirely, so no visible pixel changes.
    if (!clientSource.Offset(dx, dy).Intersect(clientClip, landing))
        return;
    // Only pixels inside the clip are handed to the system: what lands from
    // outside it is invalidated here. The system's own handling of such
    // sources differs with where they lie (nothing at all happens to a
    // source wholly outside the clip), and the destinations must be
    // repainted in every case.
    CRect copied;
    // Every landing pixel came from outside the clip: nothing is copied, and the landing is
    // repainted instead.
    if (!landing.Intersect(clientClip.Offset(dx, dy), copied)) {
        renderer->InvalidateRect(landing);
        return;
    }
    renderer->ScrollWindow(dx, dy, copied.Offset(-dx, -dy), clientClip);
    // Landing pixels whose source lay outside the clip are invalidated separately.
    if (copied != landing) {
        CRectArea rest(landing);
        rest.RemoveRect(copied);
        renderer->InvalidateRegion(rest);
    }
}

void CWindowArea::ScrollRect(int dx, int dy, const CRect& rect) {
    if (rect.IsEmpty())
        return;
    // The contents inside rect move by dx, dy: the source is rect shifted back, and both the
    // destination and the clip are rect itself. With dy = -10, the source starts 10 pixels lower
    // and lands at the top.
    ScrollWindow(rect.Offset(-dx, -dy), rect.x0, rect.y0, rect);
}

void CWindowArea::ScrollAll(int dx, int dy) {
    // The back bitmap has the area's current size, because SetRect resizes it.
    ScrollRect(dx, dy, RectWH(0, 0, back->GetWidth(), back->GetHeight()));
}

void CWindowArea::CreateCaret(int w, int h) {
    renderer->CreateCaret(w, h);
}

void CWindowArea::DestroyCaret() {
    renderer->DestroyCaret();
}

void CWindowArea::SetCaretPos(int cx, int cy) {
    // The renderer's caret works in client coordinates.
    renderer->SetCaretPos(cx + x, cy + y);
}

void CWindowArea::ShowCaret() {
    renderer->ShowCaret();
}

void CWindowArea::HideCaret() {
    renderer->HideCaret();
}

fw::TPoint CWindowArea::GetCaretPos() {
    fw::TPoint p = renderer->GetCaretPos();
    // Client back to area-local coordinates.
    return fw::TPoint(p.X - x, p.Y - y);
}

void CWindowArea::RefreshCaret() {
    renderer->RefreshCaret();
}

void CWindowArea::SetCaretXSize(int w) {
    renderer->SetCaretXSize(w);
}

void CWindowArea::SetCursor(int cursor) {
    renderer->SetCursor(cursor);
}

fw::TPoint CWindowArea::GetCursorPos() {
    fw::TPoint p = renderer->GetCursorPos();
    return fw::TPoint(p.X - x, p.Y - y);
}

void CWindowArea::CaptureMouse() {
    layout->CaptureMouse(this);
}

void CWindowArea::ReleaseMouse() {
    layout->ReleaseMouse(this);
}

void CWindowArea::SetTimer(unsigned int milliseconds) {
    layout->SetTimer(this, milliseconds);
}

void CWindowArea::KillTimer() {
    layout->KillTimer(this);
}

ICanvas* CWindowArea::GetBackCanvas() {
    return back->GetCanvas();
}

ICanvas* CWindowArea::GetFrontCanvas() {
    return front->GetCanvas();
}

bool CWindowArea::IsCaretShown() {
    return renderer->IsCaretShown();
}

bool CWindowArea::HasMouseCapture() {
    return layout->HasMouseCapture(this);
}

bool CWindowArea::SetRect(int newX, int newY, int newWidth, int newHeight, bool notify) {
    // An unchanged rectangle leaves the bitmap and the output alone.
    if (newX == x && newY == y && newWidth == width && newHeight == height)
        return false;
    int oldWidth = width;
    int oldHeight = height;
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    // Only the back is resized here. The front keeps the size it was shown with until Exchange,
    // and Present uses that size to find the old rectangle.
    back->SetSize(width, height);
    // A hidden or zero-sized area is not told; the output gets the old size for comparison.
    if (notify && IsShown())
        output->Resize(this, width, height, oldWidth, oldHeight);
    return true;
}

CRect CWindowArea::GetRect() const {
    // A hidden area's empty rectangle contains no point, so it never receives mouse hits and
    // covers nothing of the client.
    return visible ? RectWH(x, y, width, height) : CRect();
}

void CWindowArea::Exchange() {
    // The front takes the back's size before the swap, so both bitmaps end up the current size.
    front->SetSize(back->GetWidth(), back->GetHeight());
    back.swap(front);
    // Where the new front is shown, kept for the next Present.
    shownVisible = visible;
    shownX = x;
    shownY = y;
}

void CWindowArea::RedrawAll() {
    // A hidden or zero-sized area keeps both pictures untouched.
    if (!IsShown())
        return;
    output->PaintAll(this);
    // The output painted the back; the swap makes it the front that Paint copies.
    Exchange();
}

void CWindowArea::Present() {
    // One presentation is skipped entirely: no invalidation and no exchange.
    if (keepFrame) {
        keepFrame = false;
        return;
    }
    CRect oldRect =
        shownVisible ? RectWH(shownX, shownY, front->GetWidth(), front->GetHeight()) : CRect();
    CRect newRect = GetRect();
    CRectArea region(oldRect);
    // Without a move, only the parts of the old rectangle that the new one no longer covers need
    // repainting. With a move, both rectangles minus their overlap are repainted: old (0,0)-(9,9)
    // and new (5,0)-(14,9) give (0,0)-(4,9) and (10,0)-(14,9).
    if (!moved) {
        region.RemoveRect(newRect);
    } else {
        region.AddRect(newRect);
        CRect common;
        if (oldRect.Intersect(newRect, common))
            region.RemoveRect(common);
        // The moved flag applies to one presentation only.
        moved = false;
    }
    renderer->InvalidateRegion(region);
    Exchange();
}

void CWindowArea::ViewChanged(int dx, int dy, bool modeChanged, INKEditMode oldMode) {
    output->ViewChanged(this, dx, dy, modeChanged, oldMode);
}

void CWindowArea::FocusGained() {
    // The input is optional; the output is always told.
    if (input)
        input->FocusGained(this);
    output->FocusGained(this);
}

void CWindowArea::FocusLost() {
    if (input)
        input->FocusLost(this);
    output->FocusLost(this);
}

void CWindowArea::Timer() {
    // Timers go only to the input; an area without one ignores them.
    if (input)
        input->Timer(this);
}

void CWindowArea::MouseDown(fw::TMouseButton button, fw::TShiftState shift, int px, int py) {
    if (input)
        input->MouseDown(this, button, shift, px, py);
}

void CWindowArea::MouseUp(fw::TMouseButton button, int px, int py) {
    if (input)
        input->MouseUp(this, button, px, py);
}

bool CWindowArea::MouseMove(fw::TShiftState shift, int px, int py) {
    // False tells the layout to set the default cursor itself.
    if (!input)
        return false;
    input->MouseMove(this, shift, px, py);
    return true;
}

void CWindowArea::DoubleClick(fw::TMouseButton button, int px, int py) {
    if (input)
        input->DoubleClick(this, button, px, py);
}

void CWindowArea::TripleClick(fw::TMouseButton button, int px, int py) {
    if (input)
        input->TripleClick(this, button, px, py);
}

void CWindowArea::MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift) {
    if (input)
        input->MouseWheel(this, notches, linesPerNotch, shift);
}

void CWindowArea::CharCommand(fw::TShiftState shift, int character) {
    if (input)
        input->CharCommand(shift, character);
}

void CWindowArea::KeyDown(int virtualKey, fw::TShiftState shift) {
    if (input)
        input->KeyDown(virtualKey, shift);
}

void CWindowArea::Char(int character, bool shift, int repeat) {
    // A repeat count above one goes to RepeatedChar; one or less goes to Char.
    if (input)
        repeat > 1 ? input->RepeatedChar(character, shift, repeat) : input->Char(character, shift);
}

} // namespace Inkwell
