// CWindowOutput: base of the output windows of the areas. An output draws
// into its area's back bitmap and invalidates in the window what it
// changed; the area's presentation then exchanges the bitmaps.
#pragma once

#include "editor-control/view/frames/IInkEdit.h"

namespace Inkwell {

class ICanvas;
class IWindowArea;

class CWindowOutput {
public:
    virtual ~CWindowOutput();
    // Called once for each of the area's two bitmap canvases when the area
    // is built: fonts and brush that stay.
    virtual void PrepareCanvas(ICanvas* canvas);
    virtual void PaintAll(IWindowArea* area) = 0;
    virtual void Resize(IWindowArea* area, int width, int height, int oldWidth, int oldHeight) = 0;
    virtual void ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                             INKEditMode oldMode) = 0;
    // Both default to KeepFrame on the area.
    virtual void FocusGained(IWindowArea* area);
    virtual void FocusLost(IWindowArea* area);
};

} // namespace Inkwell
