// CEditorWindowInput: the input window of the editor area. Turns the mouse
// and keyboard events that the layout routes to the editor area into
// operations of the editing engine and of the controller: cursor placement
// and drag selection with the mouse (a timer scrolls the view while the
// pointer is outside the area), word and line selection, the wheel, and
// the editor's whole keyboard map.
//
// Every event arrives inside the controller's view change, so what the
// engine changes is drawn and presented afterwards. "Editing" below means
// that no bar is open (edit mode 0).
//
// Drag: idle -> (left press in the text while editing) dragging, with the
// mouse captured and a 100 ms timer -> (release, focus loss, lost capture,
// or a new press that finds a stale drag) idle.
#pragma once

#include "editor-control/view/CWindowInput.h"

namespace Inkwell {

class IInkEdit;
class CTextEditor;

class CEditorWindowInput : public CWindowInput {
public:
    // The drag timer's period and the pixel steps of its auto-scroll.
    static constexpr unsigned DragTimerMs = 100;
    static constexpr int HorzDragStep = 25;
    static constexpr int VertDragStep = 50;

    explicit CEditorWindowInput(IInkEdit* control);

    void MouseDown(IWindowArea* area, fw::TMouseButton button, fw::TShiftState shift, int x,
                   int y) override;
    void MouseUp(IWindowArea* area, fw::TMouseButton button, int x, int y) override;
    void MouseMove(IWindowArea* area, fw::TShiftState shift, int x, int y) override;
    void DoubleClick(IWindowArea* area, fw::TMouseButton button, int x, int y) override;
    void TripleClick(IWindowArea* area, fw::TMouseButton button, int x, int y) override;
    void MouseWheel(IWindowArea* area, int notches, int lines, fw::TShiftState shift) override;
    void Timer(IWindowArea* area) override;
    void CharCommand(fw::TShiftState shift, int c) override;
    void KeyDown(int key, fw::TShiftState shift) override;
    void Char(int c, bool shift) override;
    void RepeatedChar(int c, bool shift, int repeat) override;
    void FocusLost(IWindowArea* area) override;

    bool IsPressed() const { return pressed; }
    bool IsDragging() const { return dragging; }

private:
    bool Editing() const;
    // Ends a drag: timer stopped, capture released when still held. Both
    // steps are tried; the first failure passes on afterwards.
    void EndDrag(IWindowArea* area);

    IInkEdit* control;
    CTextEditor* editor;
    bool pressed = false;
    int horzOvershoot = 0;
    int vertOvershoot = 0;
    bool dragging = false;
};

// Moves a drag overshoot by a pointer coordinate p outside 0 .. size - 1 and
// answers the view steps it makes (0 until the sum passes one step). Shared
// by both axes of the drag timer.
int DragOvershootStep(int p, int size, int step, int& overshoot);

// line + notches * linesPerNotch, clamped to 0 .. max(lineCount - 1, 0)
// without overflow: the target line of the wheel's scrolling forms.
int WheelTargetLine(int line, int notches, int linesPerNotch, int lineCount);

} // namespace Inkwell
