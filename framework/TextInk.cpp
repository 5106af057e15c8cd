#include "TextInk.h"

#include <algorithm>
#include <cstdint>

namespace fw {

namespace {

// Selects a GDI object for the life of the scope.
class CSelection {
public:
    CSelection(HDC dc, HGDIOBJ object) : dc(dc), old(SelectObject(dc, object)) {}
    ~CSelection() { SelectObject(dc, old); }
    CSelection(const CSelection&) = delete;
    CSelection& operator=(const CSelection&) = delete;

private:
    HDC dc;
    HGDIOBJ old;
};

// The right and bottom edges (exclusive) of the pixels that text paints in a
// white w x h bitmap; zero when it paints none or the bitmap cannot be made.
SIZE InkExtent(HDC screen, HFONT font, const std::wstring& text, UINT flags, int layoutWidth, int w,
               int h) {
    SIZE ink{0, 0};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return ink;
    HDC dc = CreateCompatibleDC(screen);
    if (dc) {
        {
            CSelection selectBitmap(dc, bitmap);
            CSelection selectFont(dc, font);
            RECT all{0, 0, w, h};
            FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            RECT box{0, 0, layoutWidth, h};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                      (flags & ~DT_CALCRECT) | DT_NOCLIP);
            GdiFlush();
            const auto* pixels = static_cast<const std::uint32_t*>(bits);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if ((pixels[y * w + x] & 0xFFFFFF) != 0xFFFFFF) {
                        ink.cx = std::max<LONG>(ink.cx, x + 1);
                        ink.cy = y + 1;
                    }
        }
        DeleteDC(dc);
    }
    DeleteObject(bitmap);
    return ink;
}

} // namespace

SIZE DrawnTextSize(HFONT font, const std::wstring& text, UINT flags, int wrapWidth) {
    HDC screen = GetDC(nullptr);
    if (!screen)
        return SIZE{0, 0};
    SIZE size{0, 0};
    {
        CSelection selectFont(screen, font);
        if (text.empty()) {
            TEXTMETRICW metrics{};
            GetTextMetricsW(screen, &metrics);
            size.cy = metrics.tmHeight;
        } else {
            const bool wraps = (flags & DT_WORDBREAK) != 0;
            RECT box{0, 0, wraps ? wrapWidth : 0, 0};
            DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &box,
                      flags | DT_CALCRECT);
            size.cx = box.right;
            size.cy = box.bottom;
            // Room for glyphs that reach past their advance: a few pixels
            // plus a little per character is far more than any font takes.
            TEXTMETRICW metrics{};
            GetTextMetricsW(screen, &metrics);
            const int spare = metrics.tmMaxCharWidth + static_cast<int>(text.size()) / 4;
            const int layoutWidth = wraps ? wrapWidth : std::max<int>(size.cx, 1);
            const SIZE ink =
                InkExtent(screen, font, text, flags, layoutWidth,
                          std::max<int>(size.cx, layoutWidth) + spare, size.cy + metrics.tmHeight);
            size.cx = std::max(size.cx, ink.cx);
            size.cy = std::max(size.cy, ink.cy);
        }
    }
    ReleaseDC(nullptr, screen);
    return size;
}

} // namespace fw
