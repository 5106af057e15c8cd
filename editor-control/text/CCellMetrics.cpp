#include "editor-control/text/CCellMetrics.h"

#include "framework/Exception.h"

namespace Inkwell {

namespace {

int cellWidth = -1;
int cellHeight = -1;
int dpiX = 0;
int dpiY = 0;
CCellMetrics::CanvasProvider canvasProvider = nullptr;

} // namespace

void CCellMetrics::SetCanvasProvider(CanvasProvider provider) {
    canvasProvider = provider;
}

bool CCellMetrics::MeasureOn(HDC dc, int* width, int* height) {
    if (!dc)
        return false;
    // Size 10 means points, as the framework's font size does.
    int logY = GetDeviceCaps(dc, LOGPIXELSY);
    if (logY <= 0)
        logY = 96;
    HFONT font = CreateFontW(-MulDiv(10, logY, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    if (!font)
        return false;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    BOOL ok = GetTextExtentPoint32A(dc, "A", 1, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    if (!ok || size.cx <= 0 || size.cy <= 0)
        return false;
    *width = size.cx;
    *height = size.cy + 1;
    return true;
}

void CCellMetrics::EnsureCell(IInkEdit* control) {
    if (cellWidth > 0)
        return;
    int w = 0, h = 0;
    bool measured = false;
    if (canvasProvider) {
        HDC dc = canvasProvider(control);
        measured = MeasureOn(dc, &w, &h);
    }
    if (!measured) {
        HDC screen = GetDC(nullptr);
        HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
        measured = MeasureOn(memory, &w, &h);
        if (memory)
            DeleteDC(memory);
        if (screen)
            ReleaseDC(nullptr, screen);
    }
    if (!measured)
        throw fw::Exception("CTextEditor::GetCellWidth() - GetTextExtentPoint32A() failed");
    cellWidth = w;
    cellHeight = h;
}

void CCellMetrics::EnsureDpi() {
    if (dpiX > 0)
        return;
    HDC screen = GetDC(nullptr);
    int x = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    int y = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    dpiX = x > 0 ? x : 96;
    dpiY = y > 0 ? y : 96;
}

int CCellMetrics::GetCellWidth(IInkEdit* control) {
    EnsureCell(control);
    return cellWidth;
}

int CCellMetrics::GetCellHeight(IInkEdit* control) {
    EnsureCell(control);
    return cellHeight;
}

int CCellMetrics::ScaleX(int v) {
    EnsureDpi();
    return MulDiv(v, dpiX, 96);
}

int CCellMetrics::ScaleY(int v) {
    EnsureDpi();
    return MulDiv(v, dpiY, 96);
}

void CCellMetrics::SetForTesting(int w, int h, int dx, int dy) {
    cellWidth = w;
    cellHeight = h;
    dpiX = dx;
    dpiY = dy;
}

void CCellMetrics::ResetForTesting() {
    cellWidth = cellHeight = -1;
    dpiX = dpiY = 0;
}

} // namespace Inkwell
