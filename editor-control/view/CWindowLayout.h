// CWindowLayout: divides the component's client area into the four window
// areas (line-number margin, editor, search bar, go-to-line bar; at most one
// bar visible), computes their rectangles from the client size and the edit
// mode, routes mouse and keyboard events to them, owns the mouse capture and
// the area timers, and paints the window from the areas' front bitmaps.
//
// Painting the window never draws text: it fills the part no visible area
// covers with the control's colour and copies front-bitmap rectangles. The
// outputs draw into the back bitmaps at each view change and resize, and
// invalidate only what changed; PresentAll then exchanges the bitmaps and
// updates the window at once.
//
// The active area (keys, characters, wheel) is set by the focus gain and by
// the Show* calls; its flag is sticky: setting another area active leaves
// the previous area's flag set, and only a focus loss clears the flag of the
// area active at that moment. The editor painter relies on that for its
// caret.
//
// Keys and characters that reach the window without the focus (posted to
// it, as to a system edit control) go to the area that was active when the
// focus left, so that they edit what a user last typed into; the flags, the
// caret and the wheel stay with the focus.
//
// Failures raise fw::Exception with the texts of the methods below; the
// timers map raises its tlib::TException. A timer message of an unknown
// identifier is ignored. User-interface thread only (the timer lock is
// taken anyway; it is released on every path).
#pragma once

#include "base/TSlowMap.h"
#include "base/WinApi.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/CRectArea.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowParts.h"
#include "framework/Types.h"

namespace Inkwell {

class CRenderer;
class CWindowArea;
class ICanvas;

class CWindowLayout {
public:
    CWindowLayout();
    ~CWindowLayout();
    CWindowLayout(const CWindowLayout&) = delete;
    CWindowLayout& operator=(const CWindowLayout&) = delete;

    // Stores the controller and its renderer and builds the four areas from
    // the parts (in routing order: margin, editor, search bar, go-to-line).
    void Build(IInkEdit* control, IWindowParts& parts);

    // Nothing when a dimension is 0. Lays out without resize notices, paints
    // every shown area in full (twice with bothBuffers, so that both bitmaps
    // hold the whole picture), discards the frame renderer's queue,
    // invalidates the client and updates the window.
    void InitialSize(int width, int height, bool bothBuffers);
    void Resize(int width, int height);
    void ViewChanged(int dx, int dy, bool modeChanged, INKEditMode oldMode);
    void PresentAll();
    // Every shown area paints itself in full into its back bitmap and shows
    // it (nothing is invalidated).
    void RedrawAll();
    // Draws both pictures of every area afresh, drops the queued frames and
    // has the whole window painted again (after a change the frames do not
    // describe).
    void RepaintAll();

    // Mouse events in client coordinates.
    void MouseDown(fw::TMouseButton button, fw::TShiftState shift, int x, int y);
    void MouseUp(fw::TMouseButton button, int x, int y);
    void MouseMove(fw::TShiftState shift, int x, int y);
    void DoubleClick(fw::TMouseButton button, int x, int y);
    void TripleClick(fw::TMouseButton button, int x, int y);
    // To the active area's input.
    void MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift);
    // To the active area's input; without one, to the area that was active
    // when the focus was last lost.
    void CharCommand(fw::TShiftState shift, int character);
    void KeyDown(int virtualKey, fw::TShiftState shift);
    void Char(int character, bool shift, int repeat = 1);

    void FocusGained();
    // Fails with "Mouse not released" when an area still holds the capture
    // after the inputs and outputs were told.
    void FocusLost();
    // The window lost the mouse capture to another window: the capturing
    // area's input gets a left-button release at the current mouse position,
    // and the capture is forgotten if the input did not release it.
    void CaptureLost();
    // The window's timer message; an unknown identifier is ignored.
    void Timer(unsigned int id);
    // Paints the window canvas (the renderer's) within clip (client pixels,
    // inclusive).
    void Paint(const RectLib::CRect& clip);
    // The same onto any canvas (a full repaint for comparisons).
    void PaintTo(ICanvas& canvas, const RectLib::CRect& clip);

    void ShowEditor();
    void ShowSearchBar();
    void ShowGotoLineBar();

    // "CWindowLayout::ReleaseMouse() - Mouse already captured" while any
    // area holds the capture.
    void CaptureMouse(CWindowArea* area);
    // "CWindowLayout::ReleaseMouse() - Area doesn't have mouse capture".
    void ReleaseMouse(CWindowArea* area);
    bool HasMouseCapture(CWindowArea* area) const { return area && captureArea == area; }
    // "TSlowMap::Add() - Key already exists" when the identifier is mapped.
    void SetTimer(CWindowArea* area, unsigned int milliseconds);
    // "Invalid WindowArea" when the area has no timer.
    void KillTimer(CWindowArea* area);

    // --- Inspection ------------------------------------------------------------
    IInkEdit* GetControl() const { return control; }
    CRenderer* GetRenderer() const { return renderer; }
    CWindowArea* GetArea(EAreaRole role) const { return areas[static_cast<int>(role)]; }
    CWindowArea* GetActiveArea() const { return activeArea; }
    CWindowArea* GetCaptureArea() const { return captureArea; }
    int GetClientWidth() const { return clientWidth; }
    int GetClientHeight() const { return clientHeight; }
    const RectLib::CRectArea& GetUncovered() const { return uncovered; }
    bool IsBuilt() const { return areas[0] != nullptr; }

private:
    class CTimerLock;

    void Layout(bool notify);
    void SetActiveArea(CWindowArea* area);
    void ClearActiveArea();
    CWindowArea* AreaAt(int x, int y) const;
    CWindowArea* KeyboardArea() const { return activeArea ? activeArea : unfocusedKeyArea; }

    IInkEdit* control = nullptr;
    CRenderer* renderer = nullptr;
    CWindowArea* areas[AreaCount] = {nullptr, nullptr, nullptr, nullptr};
    CWindowArea* activeArea = nullptr;
    // The area active when the focus was last lost.
    CWindowArea* unfocusedKeyArea = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    // The size the uncovered region was last built for.
    int uncoveredWidth = -1;
    int uncoveredHeight = -1;
    RectLib::CRectArea uncovered;
    CWindowArea* captureArea = nullptr;
    // Set while CaptureLost runs the release.
    bool captureLost = false;
    tlib::TSlowMap<unsigned int, CWindowArea*> timers;
    CRITICAL_SECTION timerLock;
};

} // namespace Inkwell
