// Checks of what a dialog shows, asked of the windows themselves: texts of
// static labels that do not fit their window (measured in the label's own
// device context with the font the label really draws with), and windows
// that stick out of their parent's client area. Win32 only, header only.
#pragma once

#include "base/WinApi.h"

#include <string>
#include <vector>

namespace testsupport {

namespace detail {

inline std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], length + 1)));
    return text;
}

inline bool IsStatic(HWND window) {
    wchar_t name[32] = L"";
    GetClassNameW(window, name, 32);
    return _wcsicmp(name, L"Static") == 0;
}

// The right and bottom edges of the pixels that text paints, drawn with
// font and flags from (0, 0) in a box layoutWidth wide.
inline SIZE Ink(HDC like, HFONT font, const std::wstring& text, UINT flags, int layoutWidth) {
    const int w = layoutWidth + 200, h = 400;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(like);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    RECT box{0, 0, layoutWidth, h};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, flags | DT_NOCLIP);
    GdiFlush();
    SIZE ink{0, 0};
    const auto* pixels = static_cast<const DWORD*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[y * w + x] & 0xFFFFFF) != 0xFFFFFF) {
                ink.cx = x + 1 > ink.cx ? x + 1 : ink.cx;
                ink.cy = y + 1;
            }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return ink;
}

// One visible static text as the control lays it out: its measured box and
// the pixels it paints must both fit the label's client area.
inline void CheckLabel(HWND label, std::vector<std::wstring>& faults) {
    const std::wstring text = WindowText(label);
    if (text.empty())
        return;
    RECT client{};
    GetClientRect(label, &client);
    const LONG style = GetWindowLongW(label, GWL_STYLE);
    const DWORD type = static_cast<DWORD>(style) & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_LEFTNOWORDWRAP && type != SS_CENTER && type != SS_RIGHT)
        return;
    const bool wraps = type != SS_LEFTNOWORDWRAP;
    UINT flags = DT_EXPANDTABS | (wraps ? DT_WORDBREAK : DT_SINGLELINE);
    if (style & SS_NOPREFIX)
        flags |= DT_NOPREFIX;
    HDC dc = GetDC(label);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0));
    if (!font)
        font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    HGDIOBJ old = SelectObject(dc, font);
    RECT need{0, 0, wraps ? client.right : 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need, flags | DT_CALCRECT);
    SelectObject(dc, old);
    const SIZE ink = Ink(dc, font, text, flags, wraps ? client.right : need.right);
    ReleaseDC(label, dc);
    const LONG needW = need.right > ink.cx ? need.right : ink.cx;
    const LONG needH = need.bottom > ink.cy ? need.bottom : ink.cy;
    if (needW > client.right || needH > client.bottom)
        faults.push_back(L"\"" + text + L"\" needs " + std::to_wstring(needW) + L"x" +
                         std::to_wstring(needH) + L" and has " + std::to_wstring(client.right) +
                         L"x" + std::to_wstring(client.bottom));
}

// A visible child that its parent cuts off.
inline void CheckInside(HWND window, std::vector<std::wstring>& faults) {
    HWND parent = GetParent(window);
    if (!parent || !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        return;
    RECT rect{}, client{};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    GetClientRect(parent, &client);
    if (rect.left < client.left || rect.top < client.top || rect.right > client.right ||
        rect.bottom > client.bottom)
        faults.push_back(L"\"" + WindowText(window) + L"\" reaches out of its parent");
}

inline BOOL CALLBACK CheckChild(HWND window, LPARAM param) {
    auto& faults = *reinterpret_cast<std::vector<std::wstring>*>(param);
    if (!IsWindowVisible(window) || !IsStatic(window))
        return TRUE;
    CheckLabel(window, faults);
    CheckInside(window, faults);
    return TRUE;
}

} // namespace detail

// Every visible static text below root that is cut off: by its own window
// (the text needs more room than the label has) or by its parent. Empty when
// all of them show whole.
inline std::vector<std::wstring> ClippedLabels(HWND root) {
    std::vector<std::wstring> faults;
    EnumChildWindows(root, detail::CheckChild, reinterpret_cast<LPARAM>(&faults));
    return faults;
}

} // namespace testsupport
