// CEditorWindowOutput: paints the editor area. Every view change repaints
// the back bitmap in full from the engine's state (text, selection, search
// match, tab glyphs, faded while inactive or while a bar is open), then
// turns the view scroll and the frame renderer's merged operations into
// window scrolls and invalidations, so that only what changed reaches the
// screen; and it places the caret.
//
// Pixel geometry: view column c at x = c * cw + 1, view row r at y = r * ch;
// the area is whole cells plus 2 pixels wide. The two border columns hold
// only the control's colour: nothing scrolls or redraws them with the text,
// so a tab glyph is clipped to its visible cells and glyphs reaching past
// the last cell are painted over.
//
// The caret: created when the area is active and the control has the focus
// and no caret exists (at the focus gain, or at the first placement after
// the editor became active), destroyed at the focus loss when it exists.
//
// A line is read in place (pointer and size) and only up to the last
// visible column, so very long lines cost no more than short ones.
#pragma once

#include "base/TArray.h"
#include "base/TString.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/CWindowOutput.h"
#include "framework/Color.h"

#include <cstdint>

namespace Inkwell {

class CTextEditor;
class CTextRenderer;
class ICanvas;

// One colour run of a laid-out line: from view column cell on.
struct STextColour {
    int cell;
    std::uint32_t textColour; // 0xRRGGBB
    std::uint32_t backColour; // 0xRRGGBB
};

// A coloured range of view columns [start, end).
struct SRange {
    int start;
    int end;
    std::uint32_t textColour;
    std::uint32_t backColour;
};

// Multiplies a cell rectangle into pixels; inclusive keeps the far edge on
// the last pixel of the last cell. An empty rectangle stays empty.
RectLib::CRect ScaleRect(const RectLib::CRect& rect, double sx, double sy, bool inclusive);

class CEditorWindowOutput : public CWindowOutput {
public:
    explicit CEditorWindowOutput(IInkEdit* control);

    void PrepareCanvas(ICanvas* canvas) override;
    void PaintAll(IWindowArea* area) override;
    void Resize(IWindowArea* area, int width, int height, int oldWidth, int oldHeight) override;
    void ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                     INKEditMode oldMode) override;
    void FocusGained(IWindowArea* area) override;
    void FocusLost(IWindowArea* area) override;

    int GetCaretWidth() const;
    int GetCaretOffset() const;
    // A 0xRRGGBB colour faded for the control's state, as a framework colour.
    fw::TColor MixColour(std::uint32_t rgb) const;
    // The visible pieces of a line (a tab alone in its piece) and its colour
    // runs. "Invalid line index" outside 0 .. lines - 1.
    void LayoutLine(int line, int viewX, int viewWidth, tlib::TArray<tlib::TString>& texts,
                    tlib::TArray<STextColour>& colours) const;
    void DrawText(ICanvas* canvas);
    void UpdateCaret(IWindowArea* area);

private:
    IInkEdit* control;
    CTextEditor* editor;
    CTextRenderer* textRenderer;
    bool lastOverwrite = false;
};

} // namespace Inkwell
