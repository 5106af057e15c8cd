// CSideWindowOutput: the line-number margin left of the text. A grey strip
// with a white and a dark line at its right edge and the numbers of the
// visible lines, at most five characters each: the first row and every
// multiple of 1000 show the thousands ("12k"), the rows between a plus and
// the last three digits (" +346"). Only what changed is invalidated: row 0
// at every scroll (its number changes), the rows the scroll uncovers, and
// the rows whose number appeared or disappeared with the line count.
#pragma once

#include "editor-control/view/CWindowOutput.h"

#include <string>

namespace Inkwell {

class CTextEditor;

class CSideWindowOutput : public CWindowOutput {
public:
    explicit CSideWindowOutput(CTextEditor* editor);

    void PrepareCanvas(ICanvas* canvas) override;
    void PaintAll(IWindowArea* area) override;
    void Resize(IWindowArea* area, int width, int height, int oldWidth, int oldHeight) override;
    void ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                     INKEditMode oldMode) override;

    void Draw(IWindowArea* area);
    static std::string FormatLineNumber(int lineIndex, int row);
    static std::string FormatFullNumber(int n);
    static std::string FormatShortNumber(int n);
    static bool IsRoundNumber(int n);

private:
    CTextEditor* editor;
    int lastLineCount = 0;
};

} // namespace Inkwell
