/*
 * Draws the line-number margin into the area's back canvas and works out which of its pixels need
 * repainting. Each callback first redraws the whole back bitmap, then invalidates only the rows
 * whose content differs on screen. lastLineCount carries the line count from one call to the next,
 * so ViewChanged can find rows that gained or lost a number. The static Format functions build
 * each row's text.
 */
#include "editor-control/view/CSideWindowOutput.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/ICanvas.h"
#include "editor-control/view/IWindowArea.h"
#include "editor-control/view/PaintColours.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Inkwell {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::RectWH;

CSideWindowOutput::CSideWindowOutput(CTextEditor* editor) : editor(editor) {}

void CSideWindowOutput::PrepareCanvas(ICanvas* canvas) {
    canvas->SetBrushColor(RGBToColor(0xD3D3D3));
    canvas->SetFontName("Courier New");
    canvas->SetFontSize(10);
    // The numbers stand in a field of five text cells: the font must be the
    // editor's fixed-pitch one (a face asked for without the pitch may come
    // back proportional where Courier New is only substituted).
    canvas->SetFontPitch(fw::fpFixed);
    canvas->SetFontColor(RGBToColor(0x3F3F3F));
}

void CSideWindowOutput::PaintAll(IWindowArea* area) {
    Draw(area);
    lastLineCount = editor->GetText()->GetLineCount();
}

void CSideWindowOutput::Draw(IWindowArea* area) {
    ICanvas* canvas = area->GetBackCanvas();
    const int width = area->GetWidth();
    const int height = area->GetHeight();
    // mw is the margin's design width of 72, scaled; its two edge lines sit at mw - 2 and mw - 1.
    const int mw = editor->ScaleX(72);
    const int cw = editor->GetCellWidth();
    const int ch = editor->GetCellHeight();
    canvas->SetBrushColor(RGBToColor(0xD3D3D3));
    canvas->FillRect(fw::TRect(0, 0, width, height));
    canvas->SetPenColor(RGBToColor(0xFFFFFF));
    canvas->MoveTo(mw - 2, 0);
    canvas->LineTo(mw - 2, height);
    canvas->SetPenColor(RGBToColor(0x7F7F7F));
    canvas->MoveTo(mw - 1, 0);
    canvas->LineTo(mw - 1, height);
    // Only whole rows get numbers, and none past the last line: with ch 16 and height 100 there
    // are at most 6 rows.
    const int rows = height / ch;
    const int viewY = editor->GetViewY();
    const int lines = editor->GetText()->GetLineCount();
    for (int i = 0; i < rows && viewY + i < lines; ++i)
        canvas->TextOut(mw - 6 - 5 * cw, ch * i, FormatLineNumber(viewY + i, i));
}

void CSideWindowOutput::Resize(IWindowArea* area, int width, int height, int oldWidth,
                               int oldHeight) {
    Draw(area);
    const int ch = editor->GetCellHeight();
    CRectArea region;
    // The strip on the right runs down only to the smaller height, so the corner the height branch
    // adds is not added twice.
    if (width > oldWidth)
        region.AddRect(RectWH(oldWidth, 0, width - oldWidth, std::min(height, oldHeight)));
    if (height > oldHeight) {
        region.AddRect(RectWH(0, oldHeight, width, height - oldHeight));
        // When the row count grows, the old partial bottom row becomes whole. For example, with ch
        // 16 and height 40 to 50, rows go from 2 to 3 and the row from y 32 is added.
        if (oldHeight / ch != height / ch)
            region.AddRect(RectWH(0, oldHeight - oldHeight % ch, width, ch));
    }
    // On shrinking, the new partial bottom row loses its number: height 50 to 40 invalidates y 32
    // to 40.
    if (height < oldHeight && oldHeight / ch != height / ch)
        region.AddRect(RectWH(0, height - height % ch, width, height % ch));
    area->InvalidateRegion(region);
    lastLineCount = editor->GetText()->GetLineCount();
}

void CSideWindowOutput::ViewChanged(IWindowArea* area, int, int dy, bool, INKEditMode) {
    Draw(area);
    const int width = area->GetWidth();
    const int ch = editor->GetCellHeight();
    const int viewHeight = editor->GetViewHeight();
    // The rows below row 0 move with their lines: dy 2 with ch 16 scrolls them 32 pixels up.
    if (dy != 0) {
        if (viewHeight > 1)
            area->ScrollRect(0, -dy * ch, RectWH(0, ch, width, ch * (viewHeight - 1)));
        // Row 0 shows the full form of its number: it changes with any scroll.
        area->InvalidateRect(RectWH(0, 0, width, ch));
    }
    const int lines = editor->GetText()->GetLineCount();
    if (lines != lastLineCount) {
        // Rows between the old and new line counts gained or lost a number. Going from 10 to 12
        // lines with view top 0 and ch 16 invalidates y 160 to 192, cut to the visible rows.
        const int d = std::abs(lines - lastLineCount);
        const int y = (std::min(lines, lastLineCount) - editor->GetViewY()) * ch;
        CRect changed;
        if (RectWH(0, y, width, d * ch).Intersect(RectWH(0, 0, width, ch * viewHeight), changed))
            area->InvalidateRect(changed);
    }
    lastLineCount = lines;
}

std::string CSideWindowOutput::FormatLineNumber(int lineIndex, int row) {
    const int n = lineIndex + 1;
    if (row == 0 || IsRoundNumber(n))
        return FormatFullNumber(n);
    return FormatShortNumber(n);
}

// Below 1000 it falls back to the short form; 1234567 gives "1M", dropping the rest.
std::string CSideWindowOutput::FormatFullNumber(int n) {
    char buffer[32];
    if (n >= 1000000000)
        std::snprintf(buffer, sizeof buffer, "%dG", n / 1000000000);
    else if (n >= 1000000)
        std::snprintf(buffer, sizeof buffer, "%dM", n / 1000000);
    else if (n >= 1000)
        std::snprintf(buffer, sizeof buffer, "%dk", n / 1000);
    else
        return FormatShortNumber(n);
    return buffer;
}

// Both results are five characters wide: 7 gives "    7", and 12346 gives " +346".
std::string CSideWindowOutput::FormatShortNumber(int n) {
    char buffer[32];
    if (n < 1000)
        std::snprintf(buffer, sizeof buffer, "  %3d", n);
    else
        std::snprintf(buffer, sizeof buffer, " +%03d", n % 1000);
    return buffer;
}

bool CSideWindowOutput::IsRoundNumber(int n) {
    return n % 1000 == 0;
}

} // namespace Inkwell
