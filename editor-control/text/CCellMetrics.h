// The character cell of the editor and the screen's resolution, measured once
// per process and shared by every editor instance.
//
// The measuring itself is the view's (SetMeasurer: the controller installs
// its GDI measurer before the first use). Tests fix every value with
// SetForTesting, so they never depend on which font Wine substitutes. The
// values are written once on the user-interface thread without a lock.
#pragma once

namespace Inkwell {

class IInkEdit;
class ITextMeasurer;

class CCellMetrics {
public:
    // The measurer used from now on (borrowed; it lives for the process).
    static void SetMeasurer(ITextMeasurer* measurer);

    // Cell size in pixels; measured on first use. Throws the framework's
    // exception when it cannot be measured.
    static int GetCellWidth(IInkEdit* control);
    static int GetCellHeight(IInkEdit* control);

    // v scaled from 96 dots per inch to the screen's (rounded); 96 when the
    // resolution is unknown.
    static int ScaleX(int v);
    static int ScaleY(int v);

    // Fixes the process-wide values (all > 0); ResetForTesting forgets them
    // so that the next use measures again.
    static void SetForTesting(int cellWidth, int cellHeight, int dpiX = 96, int dpiY = 96);
    static void ResetForTesting();

private:
    static void EnsureCell(IInkEdit* control);
    static void EnsureDpi();
};

} // namespace Inkwell
