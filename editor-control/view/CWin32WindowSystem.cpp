/*
 * Forwards each IWindowSystem call to the Win32 function of the same name, turning a nonzero BOOL
 * into true. LastErrorText is the only method with logic of its own: it formats the thread's last
 * error code as trimmed text.
 */
#include "editor-control/view/CWin32WindowSystem.h"

#include <cstdio>

namespace Inkwell {

CWin32WindowSystem& CWin32WindowSystem::Instance() {
    // A function-local static shared by every caller; it holds no state.
    static CWin32WindowSystem instance;
    return instance;
}

bool CWin32WindowSystem::InvalidateRect(HWND window, const RECT& rect) {
    // FALSE leaves the background unerased, since the area pictures cover it.
    return ::InvalidateRect(window, &rect, FALSE) != 0;
}

HRGN CWin32WindowSystem::CreateScratchRegion() {
    // An empty region, handed to ScrollWindowEx to receive the uncovered area; the caller frees it
    // with DeleteRegion.
    return ::CreateRectRgn(0, 0, 0, 0);
}

void CWin32WindowSystem::DeleteRegion(HRGN region) {
    ::DeleteObject(region);
}

int CWin32WindowSystem::ScrollWindowEx(HWND window, int dx, int dy, const RECT& scroll,
                                       const RECT& clip, HRGN update) {
    // SW_INVALIDATE invalidates the uncovered pixels and also reports them in update; null means
    // no bounding rectangle is wanted.
    return ::ScrollWindowEx(window, dx, dy, &scroll, &clip, update, nullptr, SW_INVALIDATE);
}

bool CWin32WindowSystem::UpdateWindow(HWND window) {
    return ::UpdateWindow(window) != 0;
}

bool CWin32WindowSystem::CreateCaret(HWND window, int width, int height) {
    // A null bitmap gives a solid caret of the given width and height.
    return ::CreateCaret(window, nullptr, width, height) != 0;
}

bool CWin32WindowSystem::DestroyCaret() {
    return ::DestroyCaret() != 0;
}

bool CWin32WindowSystem::SetCaretPos(int x, int y) {
    return ::SetCaretPos(x, y) != 0;
}

bool CWin32WindowSystem::ShowCaret(HWND window) {
    return ::ShowCaret(window) != 0;
}

bool CWin32WindowSystem::HideCaret(HWND window) {
    return ::HideCaret(window) != 0;
}

bool CWin32WindowSystem::GetCaretPos(POINT& point) {
    return ::GetCaretPos(&point) != 0;
}

bool CWin32WindowSystem::GetCursorPos(POINT& point) {
    return ::GetCursorPos(&point) != 0;
}

bool CWin32WindowSystem::ScreenToClient(HWND window, POINT& point) {
    return ::ScreenToClient(window, &point) != 0;
}

HWND CWin32WindowSystem::SetCapture(HWND window) {
    return ::SetCapture(window);
}

bool CWin32WindowSystem::ReleaseCapture() {
    return ::ReleaseCapture() != 0;
}

std::string CWin32WindowSystem::LastErrorText() {
    // Read first, before any other call can overwrite the thread's error code.
    DWORD code = ::GetLastError();
    char buffer[512];
    // Language 0 lets the system choose; the text is cut to the 512-byte buffer.
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                               code, 0, buffer, sizeof buffer, nullptr);
    // System messages end with a line break, so trailing CR, LF and spaces are trimmed.
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' '))
        --n;
    // When there is no message, or only whitespace, the text falls back to the decimal code: code
    // 5 gives "error 5".
    if (n == 0)
        n = static_cast<DWORD>(
            std::snprintf(buffer, sizeof buffer, "error %lu", static_cast<unsigned long>(code)));
    return std::string(buffer, n);
}

} // namespace Inkwell
