// CWindowArea: one of the four window areas of the control. It pairs an
// input window (may be null) with an output window, keeps a back bitmap that
// the output draws into and a front bitmap that the window shows, and offers
// the IWindowArea services in area-local coordinates.
//
// Presentation: after every view change and resize the layout presents each
// area. Present invalidates what the area's move or resize exposed (old
// rectangle minus new, or their symmetric difference after SetMoved) and
// exchanges the bitmaps; KeepFrame skips one presentation entirely.
// Everything the output drew inside the area it invalidated itself.
//
// Owns its bitmaps, input and output. User-interface thread only.
#pragma once

#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowArea.h"
#include "framework/Types.h"

#include <memory>

namespace Inkwell {

class CRenderer;
class CWindowInput;
class CWindowLayout;
class CWindowOutput;
class IBitmap;

class CWindowArea final : public IWindowArea {
public:
    // Takes ownership of input (may be null), output and both bitmaps; the
    // bitmaps' canvases get a transparent text background, then the output
    // prepares the back canvas and the front canvas.
    CWindowArea(CWindowLayout* layout, CRenderer* renderer, CWindowInput* input,
                CWindowOutput* output, IBitmap* back, IBitmap* front);
    ~CWindowArea() override;
    CWindowArea(const CWindowArea&) = delete;
    CWindowArea& operator=(const CWindowArea&) = delete;

    // --- IWindowArea ------------------------------------------------------
    void KeepFrame() override { keepFrame = true; }
    void SetMoved() override { moved = true; }
    void InvalidateRect(const RectLib::CRect& rect) override;
    void InvalidateRegion(const RectLib::CRectArea& region) override;
    void ScrollWindow(const RectLib::CRect& source, int destX, int destY,
                      const RectLib::CRect& clip) override;
    void ScrollRect(int dx, int dy, const RectLib::CRect& rect) override;
    void ScrollAll(int dx, int dy) override;
    void CreateCaret(int width, int height) override;
    void DestroyCaret() override;
    void SetCaretPos(int x, int y) override;
    void ShowCaret() override;
    void HideCaret() override;
    fw::TPoint GetCaretPos() override;
    void RefreshCaret() override;
    void SetCaretXSize(int width) override;
    void SetCursor(int cursor) override;
    fw::TPoint GetCursorPos() override;
    void CaptureMouse() override;
    void ReleaseMouse() override;
    void SetTimer(unsigned int milliseconds) override;
    void KillTimer() override;
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    ICanvas* GetBackCanvas() override;
    ICanvas* GetFrontCanvas() override;
    bool IsActive() override { return active; }
    bool IsCaretShown() override;
    bool HasMouseCapture() override;

    // --- For the layout -----------------------------------------------------
    // Answers whether the rectangle changed; the back bitmap follows the
    // size, and with notify a shown area's output gets Resize.
    bool SetRect(int x, int y, int width, int height, bool notify);
    void SetVisible(bool value) { visible = value; }
    bool IsVisible() const { return visible; }
    // Visible with a nonzero width and height.
    bool IsShown() const { return visible && width != 0 && height != 0; }
    // RectWH of the area when visible, else empty (inclusive, client pixels).
    RectLib::CRect GetRect() const;
    int GetX() const { return x; }
    int GetY() const { return y; }
    void RedrawAll();
    void Present();
    void ViewChanged(int dx, int dy, bool modeChanged, INKEditMode oldMode);
    void FocusGained();
    void FocusLost();
    void Timer();
    void SetActive() { active = true; }
    void ClearActive() { active = false; }
    bool IsMoved() const { return moved; }
    bool IsKeepFrame() const { return keepFrame; }

    // Input forwarders; coordinates area-local.
    void MouseDown(fw::TMouseButton button, fw::TShiftState shift, int x, int y);
    void MouseUp(fw::TMouseButton button, int x, int y);
    // Answers false when the area has no input (the move was not taken).
    bool MouseMove(fw::TShiftState shift, int x, int y);
    void DoubleClick(fw::TMouseButton button, int x, int y);
    void TripleClick(fw::TMouseButton button, int x, int y);
    void MouseWheel(int notches, int linesPerNotch, fw::TShiftState shift);
    void CharCommand(fw::TShiftState shift, int character);
    void KeyDown(int virtualKey, fw::TShiftState shift);
    void Char(int character, bool shift, int repeat = 1);

    CWindowInput* GetInput() const { return input.get(); }
    CWindowOutput* GetOutput() const { return output.get(); }
    IBitmap* GetBackBitmap() const { return back.get(); }
    IBitmap* GetFrontBitmap() const { return front.get(); }

private:
    void Exchange();

    CWindowLayout* layout;
    CRenderer* renderer;
    bool visible = true;
    int x = 0, y = 0, width = 0, height = 0;
    bool keepFrame = false;
    std::unique_ptr<IBitmap> back;
    std::unique_ptr<IBitmap> front;
    std::unique_ptr<CWindowInput> input;
    std::unique_ptr<CWindowOutput> output;
    bool shownVisible = false;
    int shownX = 0, shownY = 0;
    bool moved = false;
    bool active = false;
};

} // namespace Inkwell
