/*
 * Stands in for the window system in tests. Every call goes through Call, which can log it and can
 * be made to fail by method name. The fake keeps a FakeCanvas as the screen and a per-pixel
 * invalid map. InvalidateRect, SetClientSize, Trash and ScrollWindowEx mark pixels invalid.
 * UpdateWindow lets the paint callback draw only those pixels, then clears the whole map. Caret,
 * cursor and capture are plain fields that the matching calls read and write.
 */
#include "FakeWindowSystem.h"

#include <algorithm>
#include <cstdio>

namespace InkwellTest {

namespace {

std::string RectText(const RECT& r) {
    char b[64];
    std::snprintf(b, sizeof b, "%ld,%ld,%ld,%ld", static_cast<long>(r.left),
                  static_cast<long>(r.top), static_cast<long>(r.right),
                  static_cast<long>(r.bottom));
    return b;
}

bool Inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

// The log entry is the method name followed by its arguments. A method listed in failing returns
// false, and callers then change no state.
bool FakeWindowSystem::Call(const std::string& method, const std::string& args) {
    if (logging)
        log.push_back(args.empty() ? method : method + " " + args);
    return failing.count(method) == 0;
}

// Pixels in the old overlap keep their invalid flag, read through the old width. Newly exposed
// pixels start invalid, as a real window asks for them to be painted.
void FakeWindowSystem::SetClientSize(int width, int height) {
    int oldWidth = screen.Width(), oldHeight = screen.Height();
    screen.Resize(width, height);
    std::vector<std::uint8_t> next(static_cast<size_t>(screen.Width()) * screen.Height(), 0);
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            next[y * screen.Width() + x] =
                x < oldWidth && y < oldHeight ? invalid[y * oldWidth + x] : 1;
    invalid.swap(next);
}

bool FakeWindowSystem::HasInvalid() const {
    return std::find(invalid.begin(), invalid.end(), 1) != invalid.end();
}

int FakeWindowSystem::InvalidCount() const {
    return static_cast<int>(std::count(invalid.begin(), invalid.end(), 1));
}

// Turns every screen pixel into UnpaintedColour and marks it invalid, as for a window whose
// contents were lost. Only a full repaint can then restore the expected picture.
void FakeWindowSystem::Trash() {
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x) {
            SPixel garbage;
            garbage.back = FakeCanvas::UnpaintedColour;
            screen.At(x, y) = garbage;
        }
    std::fill(invalid.begin(), invalid.end(), 1);
}

// Half-open and clamped to the screen, so any part of the rectangle outside the screen is ignored.
void FakeWindowSystem::Invalidate(int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, screen.Height()); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, screen.Width()); ++x)
            invalid[y * screen.Width() + x] = 1;
}

bool FakeWindowSystem::InvalidateRect(HWND, const RECT& rect) {
    if (!Call("InvalidateRect", RectText(rect)))
        return false;
    Invalidate(rect.left, rect.top, rect.right, rect.bottom);
    return true;
}

// liveRegions goes up on each successful create and down on each DeleteRegion, so a count of zero
// means every region was deleted.
HRGN FakeWindowSystem::CreateScratchRegion() {
    if (!Call("CreateRectRgn"))
        return nullptr;
    ++liveRegions;
    return reinterpret_cast<HRGN>(static_cast<intptr_t>(0x1000 + liveRegions));
}

void FakeWindowSystem::DeleteRegion(HRGN) {
    Call("DeleteObject");
    --liveRegions;
}

int FakeWindowSystem::ScrollWindowEx(HWND, int dx, int dy, const RECT& scroll, const RECT& clip,
                                     HRGN) {
    if (!Call("ScrollWindowEx", std::to_string(dx) + "," + std::to_string(dy) + " " +
                                    RectText(scroll) + " clip " + RectText(clip)))
        return ERROR;
    const int w = screen.Width();
    const int h = screen.Height();
    // The screen and invalid map are copied first so that overlapping moves read the original
    // pixels, not ones already moved.
    std::vector<SPixel> before(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            before[y * w + x] = screen.At(x, y);
    std::vector<std::uint8_t> wasInvalid = invalid;
    std::vector<std::uint8_t> written(static_cast<size_t>(w) * h, 0);
    // Destinations: the scroll rectangle moved, inside the clip.
    for (int y = std::max<int>(scroll.top + dy, std::max<int>(clip.top, 0));
         y < std::min<int>(scroll.bottom + dy, std::min<int>(clip.bottom, h)); ++y) {
        for (int x = std::max<int>(scroll.left + dx, std::max<int>(clip.left, 0));
             x < std::min<int>(scroll.right + dx, std::min<int>(clip.right, w)); ++x) {
            const int sx = x - dx, sy = y - dy;
            written[y * w + x] = 1;
            // A destination whose source lies outside the clip or the screen has nothing valid to
            // copy, so it is marked invalid. A moved pixel also stays invalid if its source was
            // invalid.
            if (!Inside(clip, sx, sy) || sx < 0 || sy < 0 || sx >= w || sy >= h) {
                invalid[y * w + x] = 1;
                continue;
            }
            screen.At(x, y) = before[sy * w + sx];
            if (wasInvalid[sy * w + sx])
                invalid[y * w + x] = 1;
        }
    }
    // What the scroll uncovered: source pixels inside the clip that no
    // destination covered.
    for (int y = std::max<int>(scroll.top, std::max<int>(clip.top, 0));
         y < std::min<int>(scroll.bottom, std::min<int>(clip.bottom, h)); ++y)
        for (int x = std::max<int>(scroll.left, std::max<int>(clip.left, 0));
             x < std::min<int>(scroll.right, std::min<int>(clip.right, w)); ++x)
            if (!written[y * w + x])
                invalid[y * w + x] = 1;
    // For scroll rectangle 0,0,10,10 with dy = -2 and the same clip, rows 0..7 are taken from rows
    // 2..9. Rows 8 and 9 are not written, so they become invalid. SIMPLEREGION is returned
    // whatever the shape.
    return SIMPLEREGION;
}

bool FakeWindowSystem::UpdateWindow(HWND) {
    if (!Call("UpdateWindow"))
        return false;
    // updates counts every successful call, including those with nothing to paint.
    ++updates;
    const int w = screen.Width();
    const int h = screen.Height();
    // x1 and y1 end up as the last invalid column and row; they are -1 when nothing is invalid.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (invalid[y * w + x]) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return true;
    if (paint) {
        // The mask limits painting to invalid pixels, even though the callback gets a bounding
        // box. The mask is cleared on both exit paths so that later drawing is not masked.
        screen.SetMask(&invalid);
        try {
            paint(RectLib::CRect(x0, y0, x1, y1));
        } catch (...) {
            screen.SetMask(nullptr);
            throw;
        }
        screen.SetMask(nullptr);
    }
    // Every pixel becomes valid after painting, including any the callback left untouched.
    std::fill(invalid.begin(), invalid.end(), 0);
    return true;
}

bool FakeWindowSystem::CreateCaret(HWND, int width, int height) {
    if (!Call("CreateCaret", std::to_string(width) + "," + std::to_string(height)))
        return false;
    caretExists = true;
    // A new caret starts hidden; ShowCaret makes it visible only while one exists.
    caretVisible = false;
    caretWidth = width;
    caretHeight = height;
    return true;
}

bool FakeWindowSystem::DestroyCaret() {
    if (!Call("DestroyCaret"))
        return false;
    caretExists = false;
    caretVisible = false;
    return true;
}

bool FakeWindowSystem::SetCaretPos(int x, int y) {
    if (!Call("SetCaretPos", std::to_string(x) + "," + std::to_string(y)))
        return false;
    caretPos = POINT{x, y};
    return true;
}

bool FakeWindowSystem::ShowCaret(HWND) {
    if (!Call("ShowCaret"))
        return false;
    caretVisible = caretExists;
    return true;
}

bool FakeWindowSystem::HideCaret(HWND) {
    if (!Call("HideCaret"))
        return false;
    caretVisible = false;
    return true;
}

bool FakeWindowSystem::GetCaretPos(POINT& point) {
    if (!Call("GetCaretPos"))
        return false;
    point = caretPos;
    return true;
}

bool FakeWindowSystem::GetCursorPos(POINT& point) {
    if (!Call("GetCursorPos"))
        return false;
    point = cursorScreen;
    return true;
}

bool FakeWindowSystem::ScreenToClient(HWND, POINT& point) {
    if (!Call("ScreenToClient"))
        return false;
    point.x -= clientOrigin.x;
    point.y -= clientOrigin.y;
    return true;
}

HWND FakeWindowSystem::SetCapture(HWND window) {
    Call("SetCapture");
    HWND old = capture;
    // A null window is stored as a nonzero value so capture still reads as held. The result of
    // Call is ignored, so this method never fails.
    capture = window ? window : reinterpret_cast<HWND>(1);
    return old;
}

bool FakeWindowSystem::ReleaseCapture() {
    if (!Call("ReleaseCapture"))
        return false;
    capture = nullptr;
    return true;
}

} // namespace InkwellTest
