// IWindowArea: the services a window area offers its input and output
// windows, in area-local coordinates (the area adds its position when it
// talks to the window services). 28 slots in this order, then the
// destructor; keep the order.
#pragma once

#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/CRectArea.h"
#include "framework/Rect.h"

namespace Inkwell {

class ICanvas;

class IWindowArea {
public:
    // 0: the next presentation is skipped (no invalidation, no exchange).
    virtual void KeepFrame() = 0;
    // 1: the next presentation invalidates everything the old and the new
    // rectangle do not share.
    virtual void SetMoved() = 0;
    // 2, 3: invalidate in the window.
    virtual void InvalidateRect(const RectLib::CRect& rect) = 0;
    virtual void InvalidateRegion(const RectLib::CRectArea& region) = 0;
    // 4: moves the window pixels of source so that its top-left lands on
    // (destX, destY), within clip.
    virtual void ScrollWindow(const RectLib::CRect& source, int destX, int destY,
                              const RectLib::CRect& clip) = 0;
    // 5: moves the content inside rect by (dx, dy).
    virtual void ScrollRect(int dx, int dy, const RectLib::CRect& rect) = 0;
    // 6: ScrollRect over the whole back bitmap.
    virtual void ScrollAll(int dx, int dy) = 0;
    // 7..14: the window caret (CRenderer), positions area-local.
    virtual void CreateCaret(int width, int height) = 0;
    virtual void DestroyCaret() = 0;
    virtual void SetCaretPos(int x, int y) = 0;
    virtual void ShowCaret() = 0;
    virtual void HideCaret() = 0;
    virtual fw::TPoint GetCaretPos() = 0;
    virtual void RefreshCaret() = 0;
    virtual void SetCaretXSize(int width) = 0;
    // 15: the component's mouse cursor (framework cursor value).
    virtual void SetCursor(int cursor) = 0;
    // 16: mouse position, area-local.
    virtual fw::TPoint GetCursorPos() = 0;
    // 17, 18: the layout's capture for this area.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
    // 19, 20: the layout's timer for this area.
    virtual void SetTimer(unsigned int milliseconds) = 0;
    virtual void KillTimer() = 0;
    // 21..24
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual ICanvas* GetBackCanvas() = 0;
    virtual ICanvas* GetFrontCanvas() = 0;
    // 25: the area's (sticky) active flag.
    virtual bool IsActive() = 0;
    // 26: the window caret exists and is shown.
    virtual bool IsCaretShown() = 0;
    // 27
    virtual bool HasMouseCapture() = 0;

    virtual ~IWindowArea() = default;
};

} // namespace Inkwell
