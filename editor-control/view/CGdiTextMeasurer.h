// The engine's text measurer on GDI: the cell is the extent of "A" in
// "Courier New" 10 (fixed pitch) on the control's drawing canvas, its height
// plus one pixel; without a canvas (or when it answers no device context)
// on a memory device context of the screen, which gives the same font
// metrics. The dots per inch come from the screen's device context.
#pragma once

#include "base/WinApi.h"
#include "editor-control/text/ITextMeasurer.h"

namespace Inkwell {

class CGdiTextMeasurer : public ITextMeasurer {
public:
    static CGdiTextMeasurer& Instance();

    bool MeasureCell(IInkEdit* control, int* width, int* height) override;
    void ScreenDpi(int* x, int* y) override;

    // Measures the cell on dc: selects the font, takes the extent of "A",
    // restores the old font. False for a null dc or a failed measurement.
    static bool MeasureOn(HDC dc, int* width, int* height);
};

} // namespace Inkwell
