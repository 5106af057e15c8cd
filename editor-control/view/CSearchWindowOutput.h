// CSearchWindowOutput and CGotoLineWindowOutput: the two bars below the
// text. Both repaint their back bitmap in full at every change; the search
// bar invalidates only the parts whose content changed since the last paint
// (the text box, the old and new match count, the check box), the go-to-line
// bar its number box. Opening a bar marks its area as moved, so that the
// whole bar is shown. Sizes are design units at 96 dpi scaled by the engine.
#pragma once

#include "base/TString.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/CWindowOutput.h"

#include <string>

namespace Inkwell {

class CTextEditor;
class CTextSearch;

// The frame both bars share: face colour, three lines at the top, the label
// in "Arial" at (12, 20), and the sunken box (inclusive, pixels) filled with
// the window colour; ends with "Courier New" fixed pitch selected for the
// box's text.
void DrawBarFrame(IWindowArea* area, CTextEditor* editor, const char* label,
                  const RectLib::CRect& box);

class CSearchWindowOutput : public CWindowOutput {
public:
    explicit CSearchWindowOutput(IInkEdit* control);

    void PrepareCanvas(ICanvas* canvas) override;
    void PaintAll(IWindowArea* area) override;
    void Resize(IWindowArea* area, int width, int height, int oldWidth, int oldHeight) override;
    void ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                     INKEditMode oldMode) override;

    void Draw(IWindowArea* area);
    void Remember();
    // The last 29 characters of a pattern (never half a surrogate pair).
    static tlib::TString VisibleTail(const tlib::TString& pattern);

    const RectLib::CRect& GetCountRect() const { return countRect; }
    const RectLib::CRect& GetCaseBox() const { return caseBox; }

private:
    IInkEdit* control;
    CTextSearch* search;
    tlib::TString lastPattern;
    bool lastCaseSensitive = false;
    RectLib::CRect caseBox;
    int lastMatchCount = -1;
    RectLib::CRect countRect;
    RectLib::CRect oldCountRect;
};

class CGotoLineWindowOutput : public CWindowOutput {
public:
    explicit CGotoLineWindowOutput(IInkEdit* control);

    void PrepareCanvas(ICanvas* canvas) override;
    void PaintAll(IWindowArea* area) override;
    void Resize(IWindowArea* area, int width, int height, int oldWidth, int oldHeight) override;
    void ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                     INKEditMode oldMode) override;

    void Draw(IWindowArea* area);
    const RectLib::CRect& GetBox() const { return box; }

private:
    IInkEdit* control;
    RectLib::CRect box;
};

} // namespace Inkwell
