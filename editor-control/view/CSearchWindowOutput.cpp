/*
 * Paints the search bar and the go-to-line bar into their areas' back canvases through one shared
 * frame, and chooses what to invalidate. The search output keeps the pattern, case flag and match
 * count of its last paint. ViewChanged draws, compares the current values with those to invalidate
 * only the changed parts, then Remember stores the new ones, so every paint path ends with
 * Remember. Draw first moves the count rectangle to oldCountRect, so both the old and the new
 * number get repainted.
 */
#include "editor-control/view/CSearchWindowOutput.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/AreaHelpers.h"
#include "editor-control/view/ICanvas.h"
#include "editor-control/view/IWindowArea.h"
#include "editor-control/view/PaintColours.h"

#include <string>

namespace Inkwell {

using RectLib::CRect;
using RectLib::RectWH;

namespace {

// Counted in characters, not UTF-16 units: a surrogate pair counts once.
constexpr int VisiblePatternChars = 29;

// The search box's text area: the pattern is drawn clipped to it, and a
// change of the pattern invalidates it, so nothing it draws can stay behind
// (a glyph wider than the 8-pixel cell would otherwise reach past the box).
CRect PatternRect(CTextEditor* editor) {
    // In design units the box is 100,18 by 240,23, so this lies 4 across and 3 down inside it and
    // ends at 336, 4 short of its right edge.
    return RectWH(editor->ScaleX(104), editor->ScaleY(21), editor->ScaleX(232), editor->ScaleY(16));
}

// Colour black, size 10 and charset 0 serve both bars; face and pitch are set at each draw
// instead.
void PrepareBarCanvas(ICanvas* canvas) {
    canvas->SetFontColor(RGBToColor(0));
    canvas->SetFontSize(10);
    canvas->SetFontCharset(0);
}

} // namespace

// Fills the whole area, then draws rows 0, 2 and 3 across its width in light grey, dark grey and
// white.
void DrawBarFrame(IWindowArea* area, CTextEditor* editor, const char* label, const CRect& box) {
    ICanvas* canvas = area->GetBackCanvas();
    const int width = area->GetWidth();
    canvas->SetBrushColor(fw::clBtnFace);
    canvas->FillRect(fw::TRect(0, 0, width, area->GetHeight()));
    const std::uint32_t lineColours[3] = {0xDFDFDF, 0x7F7F7F, 0xFFFFFF};
    const int lineRows[3] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        canvas->SetPenColor(RGBToColor(lineColours[i]));
        canvas->MoveTo(0, lineRows[i]);
        canvas->LineTo(width, lineRows[i]);
    }
    // Every draw sets the fonts it uses: the two bitmaps take turns.
    canvas->SetFontName("Arial");
    canvas->SetFontPitch(fw::fpDefault);
    canvas->TextOut(editor->ScaleX(12), editor->ScaleY(20), label);
    fw::TRect inner = ToTRect(box);
    // BF_ADJUST shrinks inner by the edge width, so the window-colour fill stays inside the sunken
    // border.
    canvas->DrawEdge(inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    canvas->SetBrushColor(fw::clWindow);
    canvas->FillRect(inner);
    canvas->SetFontName("Courier New");
    canvas->SetFontPitch(fw::fpFixed);
}

// --- Search bar ----------------------------------------------------------------

CSearchWindowOutput::CSearchWindowOutput(IInkEdit* control)
    : control(control), search(control->GetTextSearch()) {}

void CSearchWindowOutput::PrepareCanvas(ICanvas* canvas) {
    PrepareBarCanvas(canvas);
}

// A full paint invalidates nothing itself; it only refreshes the remembered values.
void CSearchWindowOutput::PaintAll(IWindowArea* area) {
    Draw(area);
    Remember();
}

// The whole area is invalidated, since the frame and its lines span the full width.
void CSearchWindowOutput::Resize(IWindowArea* area, int width, int height, int, int) {
    Draw(area);
    area->InvalidateRect(RectWH(0, 0, width, height));
    Remember();
}

// Three cases: a mode change marks the area moved so the opened bar shows whole; in search mode
// only changed parts are invalidated; in any other mode the bar is drawn but nothing is
// invalidated.
void CSearchWindowOutput::ViewChanged(IWindowArea* area, int, int, bool modeChanged, INKEditMode) {
    Draw(area);
    CTextEditor* editor = control->GetTextEditor();
    if (modeChanged) {
        area->SetMoved();
    } else if (control->GetEditMode() == INKEditMode_Search) {
        if (search->GetString() != lastPattern)
            area->InvalidateRect(PatternRect(editor));
        if (search->GetMatchCount() != lastMatchCount) {
            // Both rectangles, because the old number may be wider than the new one, e.g. 100
            // becoming 99.
            area->InvalidateRect(oldCountRect);
            area->InvalidateRect(countRect);
        }
        if (search->GetCaseSensitive() != lastCaseSensitive)
            area->InvalidateRect(caseBox);
    }
    Remember();
}

void CSearchWindowOutput::Remember() {
    lastPattern = search->GetString();
    lastCaseSensitive = search->GetCaseSensitive();
    lastMatchCount = search->GetMatchCount();
}

// Walks back from the end one character per step, taking a low surrogate together with the high
// one before it. For example, 30 BMP characters stop at i = 1 and return the last 29 units, and 29
// or fewer characters come back whole.
tlib::TString CSearchWindowOutput::VisibleTail(const tlib::TString& pattern) {
    const wchar_t* p = pattern.GetData();
    const int units = UnitCount(pattern);
    int i = units;
    for (int chars = 0; i > 0 && chars < VisiblePatternChars; ++chars) {
        --i;
        if (i > 0 && p[i] >= 0xDC00 && p[i] <= 0xDFFF && p[i - 1] >= 0xD800 && p[i - 1] <= 0xDBFF)
            --i;
    }
    return i == 0 ? pattern : tlib::TString(static_cast<uint32_t>(units - i), p + i);
}

void CSearchWindowOutput::Draw(IWindowArea* area) {
    CTextEditor* editor = control->GetTextEditor();
    ICanvas* canvas = area->GetBackCanvas();
    // Keeps the number box of the last paint for ViewChanged to invalidate.
    oldCountRect = countRect;
    DrawBarFrame(
        area, editor, "Search text:",
        RectWH(editor->ScaleX(100), editor->ScaleY(18), editor->ScaleX(240), editor->ScaleY(23)));
    tlib::TString tail = VisibleTail(search->GetString());
    const CRect patternRect = PatternRect(editor);
    // Drawn from the box's top-left corner and clipped to it.
    canvas->TextOutW(patternRect.x0, patternRect.y0, tail.GetData(), UnitCount(tail),
                     ToTRect(patternRect));

    canvas->SetBrushColor(fw::clBtnFace);
    canvas->SetFontName("Arial");
    canvas->SetFontPitch(fw::fpDefault);
    const int count = search->GetMatchCount();
    const std::string prefix = "Matches found: ";
    // A count of -1 shows only the prefix and leaves countRect empty.
    const std::string number = count == -1 ? std::string() : std::to_string(count);
    const int countX = editor->ScaleX(360);
    const int textY = editor->ScaleY(20);
    canvas->TextOut(countX, textY, prefix + number);
    if (number.empty()) {
        countRect = CRect();
    } else {
        // The number's box starts after the prefix's measured width, so a count change invalidates
        // only the digits.
        const int prefixWidth = canvas->TextExtent(prefix).cx;
        const fw::TSize size = canvas->TextExtent(number);
        countRect = RectWH(countX + prefixWidth, textY, size.cx, size.cy);
    }
    canvas->TextOut(editor->ScaleX(506), textY, "Case sensitive");
    // Recomputed at each draw, so the box follows the current scale.
    caseBox =
        RectWH(editor->ScaleX(600), editor->ScaleY(22), editor->ScaleX(13), editor->ScaleY(13));
    canvas->DrawFrameControl(ToTRect(caseBox), DFC_BUTTON,
                             DFCS_BUTTONCHECK | (search->GetCaseSensitive() ? DFCS_CHECKED : 0));
    canvas->TextOut(editor->ScaleX(638), textY, "(Press Ctrl+J to toggle)");
}

// --- Go-to-line bar --------------------------------------------------------------

CGotoLineWindowOutput::CGotoLineWindowOutput(IInkEdit* control) : control(control) {
    // The box is computed once here from the scale at construction; it is not recomputed at each
    // draw.
    CTextEditor* editor = control->GetTextEditor();
    box = RectWH(editor->ScaleX(89), editor->ScaleY(18), editor->ScaleX(240), editor->ScaleY(23));
}

void CGotoLineWindowOutput::PrepareCanvas(ICanvas* canvas) {
    PrepareBarCanvas(canvas);
}

void CGotoLineWindowOutput::PaintAll(IWindowArea* area) {
    Draw(area);
}

void CGotoLineWindowOutput::Resize(IWindowArea* area, int width, int height, int, int) {
    Draw(area);
    area->InvalidateRect(RectWH(0, 0, width, height));
}

void CGotoLineWindowOutput::ViewChanged(IWindowArea* area, int, int, bool modeChanged,
                                        INKEditMode) {
    Draw(area);
    // Outside a mode change, the number box is invalidated at every view change while in
    // go-to-line mode, whether or not the number changed.
    if (modeChanged)
        area->SetMoved();
    else if (control->GetEditMode() == INKEditMode_GotoLine)
        area->InvalidateRect(box);
}

void CGotoLineWindowOutput::Draw(IWindowArea* area) {
    CTextEditor* editor = control->GetTextEditor();
    DrawBarFrame(area, editor, "Go to line:", box);
    const int number = control->GetGotoLine();
    // A line number of 0 draws nothing in the box.
    if (number != 0) {
        const std::wstring text = std::to_wstring(number);
        // Drawn 4 and 3 design units inside the box and clipped to it.
        area->GetBackCanvas()->TextOutW(box.x0 + editor->ScaleX(4), box.y0 + editor->ScaleY(3),
                                        text.data(), static_cast<int>(text.size()), ToTRect(box));
    }
}

} // namespace Inkwell
