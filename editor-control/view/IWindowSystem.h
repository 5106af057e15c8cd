// IWindowSystem: the window-system calls under CRenderer, one virtual per
// Win32 function, so that tests can run the renderer (and everything above
// it) against a model of the screen or inject failures.
//
// Each method behaves as the Win32 function of the same name and answers
// its result (false, null or ERROR on failure). Rectangles are right and
// bottom exclusive. CWin32WindowSystem is the real implementation; the
// tests' FakeWindowSystem models scrolling and invalidation on a pixel grid.
#pragma once

#include "base/WinApi.h"

#include <string>

namespace Inkwell {

class IWindowSystem {
public:
    // Without erasing the background.
    virtual bool InvalidateRect(HWND window, const RECT& rect) = 0;
    // An empty region for ScrollWindowEx to report into; null on failure.
    virtual HRGN CreateScratchRegion() = 0;
    virtual void DeleteRegion(HRGN region) = 0;
    // ScrollWindowEx with SW_INVALIDATE: what the scroll uncovers, and what
    // lands in clip from outside it, is invalidated. Answers the region type,
    // ERROR (0) on failure.
    virtual int ScrollWindowEx(HWND window, int dx, int dy, const RECT& scroll, const RECT& clip,
                               HRGN update) = 0;
    virtual bool UpdateWindow(HWND window) = 0;

    virtual bool CreateCaret(HWND window, int width, int height) = 0;
    virtual bool DestroyCaret() = 0;
    virtual bool SetCaretPos(int x, int y) = 0;
    virtual bool ShowCaret(HWND window) = 0;
    virtual bool HideCaret(HWND window) = 0;
    virtual bool GetCaretPos(POINT& point) = 0;

    virtual bool GetCursorPos(POINT& point) = 0;
    virtual bool ScreenToClient(HWND window, POINT& point) = 0;
    // Answers the window that had the capture before.
    virtual HWND SetCapture(HWND window) = 0;
    virtual bool ReleaseCapture() = 0;

    // Text of the last failure of a call above (the thread's last error).
    virtual std::string LastErrorText() = 0;

protected:
    ~IWindowSystem() = default;
};

} // namespace Inkwell
