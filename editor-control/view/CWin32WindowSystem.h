// The real window system: every method calls the Win32 function of its
// name. Stateless; one shared instance serves every renderer.
#pragma once

#include "editor-control/view/IWindowSystem.h"

namespace Inkwell {

class CWin32WindowSystem final : public IWindowSystem {
public:
    static CWin32WindowSystem& Instance();

    bool InvalidateRect(HWND window, const RECT& rect) override;
    HRGN CreateScratchRegion() override;
    void DeleteRegion(HRGN region) override;
    int ScrollWindowEx(HWND window, int dx, int dy, const RECT& scroll, const RECT& clip,
                       HRGN update) override;
    bool UpdateWindow(HWND window) override;
    bool CreateCaret(HWND window, int width, int height) override;
    bool DestroyCaret() override;
    bool SetCaretPos(int x, int y) override;
    bool ShowCaret(HWND window) override;
    bool HideCaret(HWND window) override;
    bool GetCaretPos(POINT& point) override;
    bool GetCursorPos(POINT& point) override;
    bool ScreenToClient(HWND window, POINT& point) override;
    HWND SetCapture(HWND window) override;
    bool ReleaseCapture() override;
    std::string LastErrorText() override;
};

} // namespace Inkwell
