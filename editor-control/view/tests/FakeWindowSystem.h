// FakeWindowSystem: a model of one window's screen for CRenderer, so that
// everything above it (layout, areas, painters, the controller) can be run
// without a window and the result compared with a full repaint.
//
// The screen is a FakeCanvas of the client size plus an update region (one
// flag per pixel):
// - InvalidateRect adds to the update region.
// - ScrollWindowEx (SW_INVALIDATE) copies the pixels of scroll moved by
//   (dx, dy) that land inside clip. A destination whose source lies outside
//   clip is invalidated instead (the behaviour verified under Wine 8), and so
//   is one whose source was invalid; what the scroll uncovers inside clip is
//   invalidated. A scroll rectangle with no pixel inside the clip does
//   nothing at all here. (Wine 8 does nothing either when the rectangle
//   lies outside the client area; for one inside the client but outside the
//   clip it invalidates odd parts. The window areas never ask for either:
//   they scroll only sources inside the clip.)
// - UpdateWindow paints, when anything is invalid: the screen canvas is
//   masked to the update region and the paint handler (the window's
//   WM_PAINT: CWindowLayout::Paint or the controller's) gets the bounding
//   rectangle of the region, inclusive; then the region is cleared.
// - SetClientSize grows or shrinks the screen; newly exposed pixels hold
//   garbage and are invalidated, as the system does for a window without
//   the redraw-on-size class styles.
//
// The caret, cursor position and capture are plain state. Every method can
// be made to fail (Fail("CreateCaret")), and every call is logged as text
// when logging is on.
#pragma once

#include "FakeCanvas.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/IWindowSystem.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace InkwellTest {

class FakeWindowSystem : public Inkwell::IWindowSystem {
public:
    FakeWindowSystem(int glyphWidth = 8, int glyphHeight = 16) : screen(glyphWidth, glyphHeight) {}

    // --- The screen ------------------------------------------------------------
    FakeCanvas screen;
    std::vector<std::uint8_t> invalid;
    std::function<void(const RectLib::CRect& clip)> paint;
    void SetClientSize(int width, int height);
    bool IsInvalid(int x, int y) const { return invalid[y * screen.Width() + x] != 0; }
    bool HasInvalid() const;
    int InvalidCount() const;
    // Paints the whole screen garbage and invalid (a window just shown).
    void Trash();

    // --- Failure injection and the call log ----------------------------------------
    std::set<std::string> failing;
    void Fail(const std::string& method) { failing.insert(method); }
    void Heal() { failing.clear(); }
    bool logging = false;
    std::vector<std::string> log;
    int liveRegions = 0;
    int updates = 0;

    // --- Caret, cursor, capture -------------------------------------------------------
    bool caretExists = false;
    bool caretVisible = false;
    int caretWidth = 0, caretHeight = 0;
    POINT caretPos{0, 0};
    POINT cursorScreen{0, 0};
    POINT clientOrigin{0, 0};
    HWND capture = nullptr;

    // --- IWindowSystem --------------------------------------------------------------------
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
    std::string LastErrorText() override { return "injected failure"; }

private:
    bool Call(const std::string& method, const std::string& args = std::string());
    void Invalidate(int x0, int y0, int x1, int y1); // exclusive
};

} // namespace InkwellTest
