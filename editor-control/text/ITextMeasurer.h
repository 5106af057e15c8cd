// How the engine learns the size of its character cell and the screen's
// resolution: the view measures them with the system's fonts (the engine
// itself draws nothing and creates no fonts).
#pragma once

namespace Inkwell {

class IInkEdit;

class ITextMeasurer {
public:
    // The cell of control's text: the extent of "A" in the editor's fixed
    // font, its height plus one pixel. False when it cannot be measured.
    virtual bool MeasureCell(IInkEdit* control, int* width, int* height) = 0;
    // Dots per inch of the screen (0 when unknown).
    virtual void ScreenDpi(int* x, int* y) = 0;

protected:
    ~ITextMeasurer() = default;
};

} // namespace Inkwell
