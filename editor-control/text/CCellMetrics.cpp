/*
 * Measures the editor's character cell and the screen's resolution on first use and keeps them in
 * file-scope values shared by every caller. The cell getters go through EnsureCell and the scaling
 * through EnsureDpi; each returns at once when its value is already positive. SetMeasurer must
 * come first, or EnsureCell throws.
 */
#include "editor-control/text/CCellMetrics.h"

#include "editor-control/text/ITextMeasurer.h"
#include "framework/Exception.h"

#include <cstdint>

namespace Inkwell {

namespace {

int cellWidth = -1;
int cellHeight = -1;
int dpiX = 0;
int dpiY = 0;
ITextMeasurer* measurer = nullptr;

// v * dpi / 96, rounded half away from zero (as MulDiv rounds).
int Scale(int v, int dpi) {
    const int64_t p = static_cast<int64_t>(v) * dpi;
    // Integer division truncates toward zero, so adding or subtracting 48 rounds half away: v 1 at
    // 144 dpi gives (144 + 48) / 96 = 2, and v -1 gives (-144 - 48) / 96 = -2.
    return static_cast<int>(p >= 0 ? (p + 48) / 96 : (p - 48) / 96);
}

} // namespace

void CCellMetrics::SetMeasurer(ITextMeasurer* m) {
    measurer = m;
}

void CCellMetrics::EnsureCell(IInkEdit* control) {
    if (cellWidth > 0)
        return;
    int w = 0, h = 0;
    if (!measurer || !measurer->MeasureCell(control, &w, &h) || w <= 0 || h <= 0)
        throw fw::Exception("CTextEditor::GetCellWidth() - GetTextExtentPoint32A() failed");
    cellWidth = w;
    cellHeight = h;
}

void CCellMetrics::EnsureDpi() {
    if (dpiX > 0)
        return;
    int x = 0, y = 0;
    if (measurer)
        measurer->ScreenDpi(&x, &y);
    // A missing or non-positive answer falls back to 96, so Scale then returns v unchanged.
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
    return Scale(v, dpiX);
}

int CCellMetrics::ScaleY(int v) {
    EnsureDpi();
    return Scale(v, dpiY);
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
