// The character cell of the editor and the screen's resolution, measured once
// per process and shared by every editor instance.
//
// The cell is the extent of "A" in "Courier New" 10 (fixed pitch) on the
// control's drawing canvas, its height plus one pixel. The controller tells
// where that canvas is through SetCanvasProvider; without a provider (or when
// it answers no device context) the cell is measured on a memory device
// context of the screen, which gives the same font metrics. The dots per inch
// come from the screen's device context.
//
// Tests fix every value with SetForTesting, so they never depend on which
// font Wine substitutes. The values are written once on the user-interface
// thread without a lock.
#pragma once

#include "base/WinApi.h"

namespace Inkwell {

class IInkEdit;

class CCellMetrics {
public:
    // Answers the device context of the control's canvas, or null.
    using CanvasProvider = HDC (*)(IInkEdit* control);

    static void SetCanvasProvider(CanvasProvider provider);

    // Cell size in pixels; measured on first use.
    static int GetCellWidth(IInkEdit* control);
    static int GetCellHeight(IInkEdit* control);

    // MulDiv(v, dots per inch of the screen, 96).
    static int ScaleX(int v);
    static int ScaleY(int v);

    // Measures the cell on dc: selects "Courier New" 10 with fixed pitch,
    // takes the extent of "A", restores the old font.
    static bool MeasureOn(HDC dc, int* width, int* height);

    // Fixes the process-wide values (all > 0); ResetForTesting forgets them
    // so that the next use measures again.
    static void SetForTesting(int cellWidth, int cellHeight, int dpiX = 96, int dpiY = 96);
    static void ResetForTesting();

private:
    static void EnsureCell(IInkEdit* control);
    static void EnsureDpi();
};

} // namespace Inkwell
