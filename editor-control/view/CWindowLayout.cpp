/*
 * Arranges the control's four areas in the client area and routes everything to them. Build must
 * come first: it creates the areas from the parts and takes the control and renderer. Layout
 * computes each rectangle from the client size, cell size and edit mode, and records the client
 * pixels no area covers. Paint fills those pixels with the control's colour and copies each
 * visible area's front bitmap. Mouse events go to the capturing area or to the one under the
 * point, the wheel goes to the active area, keys go to KeyboardArea, and timers go through an
 * id-keyed table under a critical section.
 */
#include "editor-control/view/CWindowLayout.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/AreaHelpers.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/CWindowArea.h"
#include "editor-control/view/CWindowInput.h"
#include "editor-control/view/CWindowOutput.h"
#include "editor-control/view/ICanvas.h"
#include "framework/Exception.h"

#include <algorithm>
#include <memory>

namespace Inkwell {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::RectWH;

namespace {

// Bounds are inclusive: (0,0)-(9,9) contains x 9 but not x 10, and an empty rectangle contains
// nothing.
bool Contains(const CRect& rect, int x, int y) {
    return !rect.IsEmpty() && x >= rect.x0 && x <= rect.x1 && y >= rect.y0 && y <= rect.y1;
}

} // namespace

// Holds the timer lock for one scope and leaves it on every exit, exceptions included.
class CWindowLayout::CTimerLock {
public:
    explicit CTimerLock(CRITICAL_SECTION& section) : section(section) {
        EnterCriticalSection(&section);
    }
    ~CTimerLock() { LeaveCriticalSection(&section); }
    CTimerLock(const CTimerLock&) = delete;
    CTimerLock& operator=(const CTimerLock&) = delete;

private:
    CRITICAL_SECTION& section;
};

CWindowLayout::CWindowLayout() {
    InitializeCriticalSection(&timerLock);
}

CWindowLayout::~CWindowLayout() {
    DeleteCriticalSection(&timerLock);
    for (CWindowArea*& area : areas) {
        delete area;
        area = nullptr;
    }
}

void CWindowLayout::Build(IInkEdit* controlValue, IWindowParts& parts) {
    control = controlValue;
    renderer = control->GetRenderer();
    for (int i = 0; i < AreaCount; ++i) {
        EAreaRole role = static_cast<EAreaRole>(i);
        std::unique_ptr<CWindowInput> input(parts.CreateInput(role));
        std::unique_ptr<CWindowOutput> output(parts.CreateOutput(role));
        std::unique_ptr<IBitmap> back(parts.CreateBitmap());
        std::unique_ptr<IBitmap> front(parts.CreateBitmap());
        // Ownership passes to the area only once it is constructed; if a later Create call throws,
        // the parts already made are freed.
        CWindowArea* area =
            new CWindowArea(this, renderer, input.get(), output.get(), back.get(), front.get());
        input.release();
        output.release();
        back.release();
        front.release();
        // Calling Build again replaces any area built before.
        delete areas[i];
        areas[i] = area;
    }
    clientWidth = 0;
    clientHeight = 0;
    // -1 makes the next Layout rebuild the uncovered region whatever the client size.
    uncoveredWidth = uncoveredHeight = -1;
    captureArea = nullptr;
    activeArea = nullptr;
    unfocusedKeyArea = nullptr;
}

void CWindowLayout::Layout(bool notify) {
    CTextEditor* editor = control->GetTextEditor();
    INKEditMode mode = control->GetEditMode();
    const int w = clientWidth;
    const int h = clientHeight;
    const int barHeight = editor->ScaleY(56);
    const int marginWidth = editor->ScaleX(72);
    const int cw = editor->GetCellWidth();
    const int ch = editor->GetCellHeight();
    const bool barOpen = mode != INKEditMode_Edit;

    // When a bar is open the margin stops above it; the height is never negative.
    int marginHeight = std::max(barOpen ? h - barHeight : h, 0);

    int editorX = marginWidth + 1;
    int editorWidth = 0;
    if (editorX < w) {
        // The remainder takes the sign of the dividend: a client one pixel
        // narrower than margin + 3 still gives the 2 border pixels.
        int inner = w - editorX - 2;
        // Rounds the inner width down to whole cells plus the 2 border pixels. With w 500, margin
        // 72 and cell 8: editorX is 73, inner is 425, and editorWidth is 424 + 2 = 426.
        editorWidth = inner - inner % cw + 2;
    }
    int editorHeight = barOpen ? h - barHeight : h;
    // Whole cell rows only. A client shorter than the bar gives a negative value, which is then
    // clamped to 0.
    editorHeight -= editorHeight % ch;
    if (editorHeight < 0)
        editorHeight = 0;
    // The text editor gets its new size before the areas' SetRect calls notify their outputs.
    editor->SetWindowSize(editorWidth, editorHeight);

    CWindowArea* search = GetArea(EAreaRole::SearchBar);
    CWindowArea* gotoLine = GetArea(EAreaRole::GotoLineBar);
    // Compared before SetVisible, so this holds the old visibility against the new.
    bool visibilityChanged = search->IsVisible() != (mode == INKEditMode_Search) ||
                             gotoLine->IsVisible() != (mode == INKEditMode_GotoLine);
    search->SetVisible(mode == INKEditMode_Search);
    gotoLine->SetVisible(mode == INKEditMode_GotoLine);

    bool changed = false;
    changed |=
        GetArea(EAreaRole::Margin)->SetRect(0, 0, std::min(w, marginWidth), marginHeight, notify);
    changed |= GetArea(EAreaRole::Editor)->SetRect(editorX, 0, editorWidth, editorHeight, notify);
    // Both bars share the bottom strip, clipped to the client when it is shorter than a bar.
    const int barY = std::max(h - barHeight, 0);
    const int barH = std::min(barHeight, h);
    // A hidden bar keeps its old rectangle, but GetRect reports it as empty.
    if (search->IsVisible())
        changed |= search->SetRect(0, barY, w, barH, notify);
    if (gotoLine->IsVisible())
        changed |= gotoLine->SetRect(0, barY, w, barH, notify);

    // Rebuilt also when only the client size changed: a strip narrower than
    // a cell that no area takes must still be painted.
    if (changed || visibilityChanged || w != uncoveredWidth || h != uncoveredHeight) {
        uncovered.Clear();
        uncovered.AddRect(RectWH(0, 0, w, h));
        for (CWindowArea* area : areas)
            uncovered.RemoveRect(area->GetRect());
        uncoveredWidth = w;
        uncoveredHeight = h;
    }
}

// A zero dimension leaves the layout and the pictures as they were.
void CWindowLayout::InitialSize(int width, int height, bool bothBuffers) {
    if (width == 0 || height == 0)
        return;
    clientWidth = width;
    clientHeight = height;
    Layout(false);
    // Each RedrawAll paints the back and swaps, so a second pass fills the other bitmap too.
    RedrawAll();
    if (bothBuffers)
        RedrawAll();
    // The whole window is repainted from the new pictures: queued frames
    // describe changes the screen will never show.
    if (CTextRenderer* frames = control->GetTextRenderer())
        frames->DiscardFrames();
    // The whole client is invalidated and painted at once.
    renderer->InvalidateRect(RectWH(0, 0, width, height));
    renderer->UpdateWindow();
}

void CWindowLayout::RepaintAll() {
    if (clientWidth <= 0 || clientHeight <= 0)
        return;
    Layout(true);
    // Both bitmaps are always repainted. There is no UpdateWindow here, so the screen updates with
    // the next paint.
    RedrawAll();
    RedrawAll();
    if (CTextRenderer* frames = control->GetTextRenderer())
        frames->DiscardFrames();
    renderer->InvalidateRect(RectWH(0, 0, clientWidth, clientHeight));
}

void CWindowLayout::Resize(int width, int height) {
    clientWidth = width;
    clientHeight = height;
    Layout(true);
    // Present invalidates what the resize exposed; PresentAll then updates the window once.
    PresentAll();
}

void CWindowLayout::ViewChanged(int dx, int dy, bool modeChanged, INKEditMode oldMode) {
    Layout(true);
    // Hidden or zero-sized areas get no ViewChanged.
    for (CWindowArea* area : areas)
        if (area->IsShown())
            area->ViewChanged(dx, dy, modeChanged, oldMode);
    // An editor area of no size takes no frames; they must not wait for it:
    // once it has a size again it is shown whole, and old moves applied then
    // would shift a picture that is already right.
    if (!GetArea(EAreaRole::Editor)->IsShown())
        if (CTextRenderer* frames = control->GetTextRenderer())
            frames->DiscardFrames();
    PresentAll();
}

void CWindowLayout::PresentAll() {
    for (CWindowArea* area : areas)
        area->Present();
    // One UpdateWindow after every area has invalidated, rather than one per area.
    renderer->UpdateWindow();
}

void CWindowLayout::RedrawAll() {
    for (CWindowArea* area : areas)
        area->RedrawAll();
}

CWindowArea* CWindowLayout::AreaAt(int x, int y) const {
    // The first area whose rectangle holds the point; hidden areas have empty rectangles and never
    // match.
    for (CWindowArea* area : areas)
        if (Contains(area->GetRect(), x, y))
            return area;
    return nullptr;
}

void CWindowLayout::MouseDown(fw::TMouseButton button, fw::TShiftState shift, int x, int y) {
    // The capturing area gets the event even outside its rectangle, so local coordinates may be
    // negative or past its size.
    CWindowArea* area = captureArea ? captureArea : AreaAt(x, y);
    if (area)
        area->MouseDown(button, shift, x - area->GetX(), y - area->GetY());
}

void CWindowLayout::MouseUp(fw::TMouseButton button, int x, int y) {
    CWindowArea* area = captureArea ? captureArea : AreaAt(x, y);
    if (area)
        area->MouseUp(button, x - area->GetX(), y - area->GetY());
}

void CWindowLayout::DoubleClick(fw::TMouseButton button, int x, int y) {
    CWindowArea* area = captureArea ? captureArea : AreaAt(x, y);
    if (area)
        area->DoubleClick(button, x - area->GetX(), y - area->GetY());
}

void CWindowLayout::TripleClick(fw::TMouseButton button, int x, int y) {
    CWindowArea* area = captureArea ? captureArea : AreaAt(x, y);
    if (area)
        area->TripleClick(button, x - area->GetX(), y - area->GetY());
}

void CWindowLayout::MouseMove(fw::TShiftState shift, int x, int y) {
    if (captureArea) {
        captureArea->MouseMove(shift, x - captureArea->GetX(), y - captureArea->GetY());
        return;
    }
    // The areas never overlap; one without an input leaves the cursor to
    // the control.
    CWindowArea* area = AreaAt(x, y);
    if (!area || !area->MouseMove(shift, x - area->GetX(), y - area->GetY()))
        control->SetCursor(fw::crDefault);
}

void CWindowLayout::MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift) {
    // With no active area, as after FocusLost, the wheel is dropped.
    if (activeArea)
        activeArea->MouseWheel(notches, linesPerNotch, shift);
}

void CWindowLayout::CharCommand(fw::TShiftState shift, int character) {
    if (CWindowArea* area = KeyboardArea())
        area->CharCommand(shift, character);
}

void CWindowLayout::KeyDown(int virtualKey, fw::TShiftState shift) {
    if (CWindowArea* area = KeyboardArea())
        area->KeyDown(virtualKey, shift);
}

void CWindowLayout::Char(int character, bool shift, int repeat) {
    if (CWindowArea* area = KeyboardArea())
        area->Char(character, shift, repeat);
}

void CWindowLayout::FocusGained() {
    renderer->SetFocused(true);
    // The active area follows the edit mode; every area is then told of the focus.
    switch (control->GetEditMode()) {
    case INKEditMode_Search:
        SetActiveArea(GetArea(EAreaRole::SearchBar));
        break;
    case INKEditMode_GotoLine:
        SetActiveArea(GetArea(EAreaRole::GotoLineBar));
        break;
    default:
        SetActiveArea(GetArea(EAreaRole::Editor));
        break;
    }
    for (CWindowArea* area : areas)
        area->FocusGained();
}

void CWindowLayout::FocusLost() {
    renderer->SetFocused(false);
    for (CWindowArea* area : areas)
        area->FocusLost();
    // A capture still held after every area was told is reported as an error.
    if (captureArea)
        throw fw::Exception("Mouse not released");
    // The area that was active is remembered before the active state is cleared.
    if (activeArea)
        unfocusedKeyArea = activeArea;
    ClearActiveArea();
}

void CWindowLayout::CaptureLost() {
    CWindowArea* area = captureArea;
    if (!area)
        return;
    // The system took the capture: the capturing area gets a synthesized left button release at
    // the cursor.
    fw::TPoint p(0, 0);
    try {
        p = renderer->GetCursorPos();
    } catch (const fw::Exception&) {
        // The release below ignores its position anyway.
    }
    // The window no longer holds the capture: a release by the input must
    // not call the system, which could take the capture from the window
    // that has it now.
    captureLost = true;
    try {
        area->MouseUp(fw::mbLeft, p.X - area->GetX(), p.Y - area->GetY());
    } catch (...) {
        // On failure the flag is reset and the capture dropped before rethrowing, so the layout
        // does not believe the capture is still held.
        captureLost = false;
        if (captureArea == area)
            captureArea = nullptr;
        throw;
    }
    captureLost = false;
    // The input's release may already have cleared the capture through ReleaseMouse.
    if (captureArea == area)
        captureArea = nullptr;
}

void CWindowLayout::Timer(unsigned int id) {
    CTimerLock lock(timerLock);
    // An unknown id, such as a killed timer whose message was still queued, is ignored.
    if (!timers.HasKey(id))
        return;
    timers[id]->Timer();
}

void CWindowLayout::Paint(const CRect& clip) {
    PaintTo(*renderer->GetCanvas(), clip);
}

void CWindowLayout::PaintTo(ICanvas& canvas, const CRect& clip) {
    if (clip.IsEmpty())
        return;
    canvas.SetBrushColor(static_cast<fw::TColor>(control->GetColor()));
    // Only the uncovered pixels inside the clip are filled.
    CRectArea fill = CRectArea::Intersection(CRectArea(clip), uncovered);
    if (!fill.IsEmpty()) {
        const RectLib::CRectList& list = fill.GetRectList1();
        for (int i = 0; i < list.GetCount(); ++i)
            canvas.FillRect(ToTRect(list[i]));
    }
    for (CWindowArea* area : areas) {
        if (!area->IsVisible())
            continue;
        CRect common;
        if (!area->GetRect().Intersect(clip, common))
            continue;
        // The client-coordinate overlap converted to area-local coordinates in the front bitmap.
        CRect source = common.Offset(-area->GetX(), -area->GetY());
        canvas.CopyRect(ToTRect(common), *area->GetFrontCanvas(), ToTRect(source));
    }
}

void CWindowLayout::ShowEditor() {
    SetActiveArea(GetArea(EAreaRole::Editor));
}

void CWindowLayout::ShowSearchBar() {
    SetActiveArea(GetArea(EAreaRole::SearchBar));
}

void CWindowLayout::ShowGotoLineBar() {
    SetActiveArea(GetArea(EAreaRole::GotoLineBar));
}

void CWindowLayout::SetActiveArea(CWindowArea* area) {
    activeArea = area;
    area->SetActive();
}

void CWindowLayout::ClearActiveArea() {
    if (activeArea)
        activeArea->ClearActive();
    activeArea = nullptr;
}

void CWindowLayout::CaptureMouse(CWindowArea* area) {
    if (captureArea)
        throw fw::Exception("CWindowLayout::ReleaseMouse() - Mouse already captured");
    captureArea = area;
    // A second capture by any area throws instead of replacing the first.
    renderer->CaptureMouse();
}

void CWindowLayout::ReleaseMouse(CWindowArea* area) {
    if (!area || captureArea != area)
        throw fw::Exception("CWindowLayout::ReleaseMouse() - Area doesn't have mouse capture");
    captureArea = nullptr;
    // During CaptureLost the system already released the capture, so it is not asked to release it
    // again.
    if (!captureLost)
        renderer->ReleaseMouse();
}

void CWindowLayout::SetTimer(CWindowArea* area, unsigned int milliseconds) {
    CTimerLock lock(timerLock);
    unsigned int id = control->SetTimer(milliseconds, 1);
    // The control assigns the id; each call adds another entry for the area.
    timers.Add(id, area);
}

void CWindowLayout::KillTimer(CWindowArea* area) {
    CTimerLock lock(timerLock);
    const tlib::TArray<CWindowArea*>& values = timers.GetValues();
    // Looks up the area by value and kills only the first timer found for it; an area with no
    // timer throws.
    for (int i = 0; i < values._GetCount(); ++i) {
        if (values[i] == area) {
            unsigned int id = timers.GetKeys()[i];
            control->KillTimer(id);
            timers.Remove(id);
            return;
        }
    }
    throw fw::Exception("Invalid WindowArea");
}

} // namespace Inkwell
