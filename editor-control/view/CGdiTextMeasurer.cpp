/*
 * Finds the pixel size of one text cell in 10-point Courier New. It first measures on the
 * control's canvas device context; if that context is missing or the measurement fails, it
 * measures on a memory context compatible with the screen. Instance returns one shared measurer.
 */
#include "editor-control/view/CGdiTextMeasurer.h"

#include "editor-control/view/CRenderer.h"
#include "editor-control/view/ICanvas.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "framework/Exception.h"

namespace Inkwell {

CGdiTextMeasurer& CGdiTextMeasurer::Instance() {
    static CGdiTextMeasurer measurer;
    return measurer;
}

bool CGdiTextMeasurer::MeasureOn(HDC dc, int* width, int* height) {
    if (!dc)
        return false;
    // Size 10 means points, as the framework's font size does.
    int logY = GetDeviceCaps(dc, LOGPIXELSY);
    if (logY <= 0)
        logY = 96;
    // A negative height asks for the character height; at 96 dpi, MulDiv(10, 96, 72) gives 13.
    HFONT font = CreateFontW(-MulDiv(10, logY, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    if (!font)
        return false;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {0, 0};
    // The extent of "A" becomes the cell size, with one pixel added to its height.
    BOOL ok = GetTextExtentPoint32A(dc, "A", 1, &size);
    // The font is deselected and deleted before any result is returned.
    SelectObject(dc, old);
    DeleteObject(font);
    if (!ok || size.cx <= 0 || size.cy <= 0)
        return false;
    *width = size.cx;
    *height = size.cy + 1;
    return true;
}

bool CGdiTextMeasurer::MeasureCell(IInkEdit* control, int* width, int* height) {
    CRenderer* renderer = control ? control->GetRenderer() : nullptr;
    ICanvas* canvas = renderer ? renderer->GetCanvas() : nullptr;
    HDC dc = nullptr;
    try {
        dc = canvas ? canvas->GetHandle() : nullptr;
    } catch (const fw::Exception&) {
        dc = nullptr; // a canvas not drawing now has no device context
    }
    if (MeasureOn(dc, width, height))
        return true;
    // The screen and memory contexts are released on every path, whether or not the measurement
    // succeeds.
    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    const bool measured = MeasureOn(memory, width, height);
    if (memory)
        DeleteDC(memory);
    if (screen)
        ReleaseDC(nullptr, screen);
    return measured;
}

void CGdiTextMeasurer::ScreenDpi(int* x, int* y) {
    // Both values are 0 when no screen context can be obtained.
    HDC screen = GetDC(nullptr);
    *x = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    *y = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
}

} // namespace Inkwell
