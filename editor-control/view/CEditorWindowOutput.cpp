/*
 * Renders the editor area onto the back canvas, then moves only what changed onto the screen.
 * PaintAll clears the canvas and calls DrawText. DrawText lays out each visible line with
 * LayoutLine, which returns one-colour pieces and colour runs, and then fills cells and draws text
 * or tab glyphs. ViewChanged runs after every view change: it repaints, scrolls the window by the
 * view's cell delta, and turns the frame renderer's draw operations into window scrolls or one
 * invalidated region. UpdateCaret then places the caret, and lastOverwrite carries the overwrite
 * state between calls so a caret is resized only when that state changed.
 */
#include "editor-control/view/CEditorWindowOutput.h"

#include "base/TFastArray.h"
#include "base/TStringBuilder.h"
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/TextScan.h"
#include "editor-control/view/AreaHelpers.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/frames/CTextRenderer.h"
#include "editor-control/view/ICanvas.h"
#include "editor-control/view/IWindowArea.h"
#include "editor-control/view/PaintColours.h"
#include "framework/Exception.h"

#include <algorithm>
#include <vector>

namespace Inkwell {

using RectLib::CRect;
using RectLib::CRectArea;
using RectLib::RectWH;

namespace {

constexpr std::uint32_t TabGlyphColour = 0x9F9F9F;

// Units of the character at i (2 for a surrogate pair).
int UnitsAt(const wchar_t* p, int n, int i) {
    // A high surrogate that is not followed by a low one, or that is the last unit, counts as one
    // unit.
    return TextScan::IsHigh(p[i]) && i + 1 < n && TextScan::IsLow(p[i + 1]) ? 2 : 1;
}

// The unit at which the line's view column viewX starts; a tab straddling the
// left edge is kept. Without surrogate pairs in the line (noPairs) and
// without tabs before the view, every unit is one column, so the view starts
// at unit viewX and only the units before it are searched for a tab (a
// block-wise scan); otherwise the units are walked.
int FirstVisibleUnit(const wchar_t* p, int n, bool noPairs, int viewX) {
    // Clamps viewX into 0 .. n, so viewX 10 on a 6-unit line gives 6, and a negative viewX gives
    // 0.
    const int head = std::max(0, std::min(viewX, n));
    // A result equal to head means there is no tab among the first head units.
    if (noPairs && TextScan::FindUnit(p, head, L'\t') == head)
        return head;
    int i = 0;
    for (int c = 0; i < n && c < viewX;) {
        // A tab advances to the next multiple of 4, so a tab at column 5 ends at 8.
        int next = c + (p[i] == L'\t' ? 4 - c % 4 : 1);
        // For "a\tb" with viewX 2, the tab would end at column 4, past 2, so the walk stops at
        // unit 1 and the tab stays visible.
        if (next > viewX)
            break;
        c = next;
        i += UnitsAt(p, n, i);
    }
    return i;
}

fw::TRect Cells(int cw, int v, int e, int y, int ch) {
    // The +1 skips the left border column: with cw 8, v 2 and e 5, this gives x from 17 to 41.
    return fw::TRect(cw * v + 1, y, cw * e + 1, y + ch);
}

bool RangeLess(SRange* a, SRange* b) {
    return a->start < b->start;
}

} // namespace

CRect ScaleRect(const CRect& rect, double sx, double sy, bool inclusive) {
    if (rect.IsEmpty())
        return rect;
    if (inclusive)
        return CRect(static_cast<int>(rect.x0 * sx), static_cast<int>(rect.y0 * sy),
                     static_cast<int>((rect.x1 + 1) * sx - 1.0),
                     static_cast<int>((rect.y1 + 1) * sy - 1.0));
    // Without inclusive, the far edge is multiplied as it is: cells 0 .. 1 at sx 8 give pixels 0
    // .. 8, while inclusive gives 0 .. 15.
    return CRect(static_cast<int>(rect.x0 * sx), static_cast<int>(rect.y0 * sy),
                 static_cast<int>(rect.x1 * sx), static_cast<int>(rect.y1 * sy));
}

CEditorWindowOutput::CEditorWindowOutput(IInkEdit* control)
    : control(control), editor(control->GetTextEditor()), textRenderer(control->GetTextRenderer()) {
}

void CEditorWindowOutput::PrepareCanvas(ICanvas* canvas) {
    canvas->SetBrushColor(static_cast<fw::TColor>(control->GetColor()));
    // The same 10-point fixed-pitch Courier New that CGdiTextMeasurer measures for the cell size.
    canvas->SetFontName("Courier New");
    canvas->SetFontSize(10);
    canvas->SetFontPitch(fw::fpFixed);
}

void CEditorWindowOutput::PaintAll(IWindowArea* area) {
    ICanvas* canvas = area->GetBackCanvas();
    canvas->SetBrushColor(static_cast<fw::TColor>(control->GetColor()));
    const int width = area->GetWidth();
    const int height = area->GetHeight();
    canvas->FillRect(fw::TRect(0, 0, width, height));
    // Below 2 pixels there are no two border columns, so the area is only cleared.
    if (width >= 2) {
        DrawText(canvas);
        // A glyph wider than its cell (a fallback box, a wide character) may
        // reach into the border columns, which no scroll of the text and no
        // redraw of cells ever refreshes on the screen: they stay plain.
        canvas->FillRect(fw::TRect(0, 0, 1, height));
        canvas->FillRect(fw::TRect(width - 1, 0, width, height));
    }
}

void CEditorWindowOutput::Resize(IWindowArea* area, int width, int height, int oldWidth,
                                 int oldHeight) {
    PaintAll(area);
    area->SetMoved();
    // This is the column that was, or now is, the right border at the smaller width. When growing
    // from 100 to 120, column 99 lies inside the text area and needs its text back on the screen.
    int x = std::min(width, oldWidth) - 1;
    int h = std::min(height, oldHeight);
    // x >= 1 keeps the left border column out.
    if (x >= 1 && h > 0)
        area->InvalidateRect(RectWH(x, 0, 1, h));
}

void CEditorWindowOutput::FocusGained(IWindowArea* area) {
    area->InvalidateRect(RectWH(0, 0, area->GetWidth(), area->GetHeight()));
    if (area->IsActive()) {
        if (!control->GetRenderer()->IsCaretCreated())
            area->CreateCaret(GetCaretWidth(), editor->GetCellHeight() - 2);
        UpdateCaret(area);
    }
    // Recorded so that the next UpdateCaret does not resize the caret it just created.
    lastOverwrite = editor->GetOverwrite();
}

void CEditorWindowOutput::FocusLost(IWindowArea* area) {
    area->InvalidateRect(RectWH(0, 0, area->GetWidth(), area->GetHeight()));
    // Whichever area was active when the caret was made, it goes with the
    // focus; and only a caret that exists is destroyed.
    if (control->GetRenderer()->IsCaretCreated())
        area->DestroyCaret();
}

int CEditorWindowOutput::GetCaretWidth() const {
    // In overwrite mode the caret covers a whole cell; otherwise it is a 2-pixel bar.
    return editor->GetOverwrite() ? editor->GetCellWidth() : 2;
}

int CEditorWindowOutput::GetCaretOffset() const {
    // Cell c starts at pixel c * cw + 1, so the overwrite caret lines up with its cell, and the
    // insert bar straddles the boundary.
    return editor->GetOverwrite() ? 1 : 0;
}

fw::TColor CEditorWindowOutput::MixColour(std::uint32_t rgb) const {
    // The factors multiply: when both conditions hold, f is 0.308.
    double f = 1.0;
    if (!control->QueryComponentState())
        f *= 0.7;
    if (control->GetEditMode() != INKEditMode_Edit)
        f *= 0.44;
    if (f != 1.0) {
        std::uint32_t base = ColorToRRGGBB(static_cast<fw::TColor>(control->GetColor()));
        std::uint32_t mixed = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            int c = static_cast<int>((rgb >> shift) & 0xFF);
            int b = static_cast<int>((base >> shift) & 0xFF);
            // Each channel moves toward the control colour: channel 0xFF over base 0x00 at f 0.44
            // gives 112.
            int m = static_cast<int>((c - b) * f + b);
            mixed |= static_cast<std::uint32_t>(m & 0xFF) << shift;
        }
        rgb = mixed;
    }
    return RGBToColor(rgb);
}

void CEditorWindowOutput::LayoutLine(int line, int viewX, int viewWidth,
                                     tlib::TArray<tlib::TString>& texts,
                                     tlib::TArray<STextColour>& colours) const {
    texts.Clear();
    colours.Clear();
    CText* text = control->GetText();
    if (line < 0 || line >= text->GetLineCount())
        throw fw::Exception("Invalid line index");
    // Empty output, with no colour runs at all. DrawText returns before calling this when the
    // width is not positive.
    if (viewWidth <= 0)
        return;
    // Read in place; only the characters up to the last visible column are
    // ever looked at.
    const wchar_t* p = text->GetLineText(line);
    const int n = text->GetLineTextSize(line);

    // When the character length equals the unit size, the line holds no surrogate pairs.
    int i = FirstVisibleUnit(p, n, text->GetLineTextLength(line) == n, viewX);

    // Coloured ranges, later ones win where they overlap.
    tlib::TFastArray<SRange> ranges;
    if (editor->IsSelectionNonEmpty() && editor->GetSelFirstY() <= line &&
        line <= editor->GetSelLastY()) {
        SRange r;
        // Columns relative to the view may be negative or past viewWidth; the fill below clamps
        // them. A line strictly inside the selection is coloured across the whole width.
        r.start = line == editor->GetSelFirstY() ? editor->GetSelFirstX() - viewX : 0;
        r.end = line == editor->GetSelLastY() ? editor->GetSelLastX() - viewX : viewWidth;
        r.textColour = ColorToRRGGBB(fw::clHighlightText);
        r.backColour = ColorToRRGGBB(fw::clHighlight);
        ranges.Add(r);
    }
    if (editor->IsMarkOn() && editor->GetMarkLine() == line) {
        SRange r;
        r.start = editor->GetMarkStartCell() - viewX;
        r.end = editor->GetMarkEndCell() - viewX;
        r.textColour = 0xFFFFFF;
        r.backColour = 0x000000;
        ranges.Add(r);
    }
    // After sorting, ranges are painted in order of start, so where they overlap, the one starting
    // further right overwrites the other's columns.
    ranges.Sort(RangeLess);

    // One colour per view column, in the default window colours unless a range covers it.
    std::vector<std::uint32_t> textColour(viewWidth, ColorToRRGGBB(fw::clWindowText));
    std::vector<std::uint32_t> backColour(viewWidth, ColorToRRGGBB(fw::clWindow));
    for (int k = 0; k < ranges._GetCount(); ++k) {
        const SRange& r = ranges[k];
        for (int col = std::max(r.start, 0); col < std::min(r.end, viewWidth); ++col) {
            textColour[col] = r.textColour;
            backColour[col] = r.backColour;
        }
    }

    tlib::TStringBuilder builder;
    auto emit = [&] {
        if (!builder.IsEmpty()) {
            texts.Add(builder.ToString());
            builder.Clear();
        }
    };
    // Column 0 always gets a run, even on an empty line, so DrawText always has a first colour.
    std::uint32_t curText = textColour[0];
    std::uint32_t curBack = backColour[0];
    colours.Add(STextColour{0, curText, curBack});
    int v = 0;
    while (i < n && v < viewWidth) {
        wchar_t u = p[i];
        int units = UnitsAt(p, n, i);
        if (u == 0) {
            // A NUL unit is drawn as 0x7F in one column.
            builder.AppendChar(0x7F);
            v += 1;
        } else if (u == L'\t') {
            emit();
            texts.Add(tlib::TString(1, L"\t"));
            // The stop is computed in line columns (v + viewX). For "a\tb" at viewX 2, the kept
            // tab takes view columns 0 .. 1, so v becomes 2. The result is clamped at the right
            // edge.
            v = std::min(v + 4 - (v + viewX) % 4, viewWidth);
        } else {
            builder.AppendData(units, p + i);
            v += 1;
        }
        i += units;
        // The tab clamp keeps v at or below viewWidth.
        if (v > viewWidth)
            throw fw::Exception("Invalid character position");
        if (v == viewWidth)
            break;
        // A colour change at column v closes the current piece, so each text piece has one colour
        // and starts at the run that colours it.
        if (textColour[v] != curText || backColour[v] != curBack) {
            emit();
            curText = textColour[v];
            curBack = backColour[v];
            colours.Add(STextColour{v, curText, curBack});
        }
    }
    emit();
    // Columns after the line's end still get their runs, so a selection past the text is filled.
    for (int col = v; col < viewWidth; ++col) {
        if (textColour[col] != curText || backColour[col] != curBack) {
            curText = textColour[col];
            curBack = backColour[col];
            colours.Add(STextColour{col, curText, curBack});
        }
    }
}

void CEditorWindowOutput::DrawText(ICanvas* canvas) {
    const int cw = editor->GetCellWidth();
    const int ch = editor->GetCellHeight();
    const int viewX = editor->GetViewX();
    const int viewY = editor->GetViewY();
    const int viewWidth = editor->GetViewWidth();
    const int viewHeight = editor->GetViewHeight();
    const fw::TColor background = static_cast<fw::TColor>(control->GetColor());
    if (viewWidth <= 0 || viewHeight <= 0)
        return;
    const int lines = control->GetText()->GetLineCount();
    tlib::TArray<tlib::TString> pieces;
    tlib::TArray<STextColour> runs;
    for (int r = 0; r < viewHeight; ++r) {
        const int line = viewY + r;
        const int y = r * ch;
        // Past the last line, the rest of the view is filled once and the loop stops. With cw 8,
        // ch 16, r 3 and a 10×5 view, this fills x 1 .. 80 and y 48 .. 79.
        if (line >= lines) {
            canvas->SetBrushColor(background);
            CRect rest =
                ScaleRect(CRect(0, r, viewWidth - 1, viewHeight - 1), cw, ch, true).Offset(1, 0);
            fw::TRect fill;
            rest.ToTRect(fill);
            canvas->FillRect(fill);
            break;
        }
        LayoutLine(line, viewX, viewWidth, pieces, runs);
        int v = 0;
        int k = 0;
        for (int j = 0; j < pieces._GetCount(); ++j) {
            // Runs are matched only where a piece starts; LayoutLine cuts a piece at every run
            // change inside the text.
            if (k < runs._GetCount() && runs[k].cell == v) {
                canvas->SetFontColor(MixColour(runs[k].textColour));
                canvas->SetBrushColor(MixColour(runs[k].backColour));
                ++k;
            }
            const tlib::TString& piece = pieces[j];
            const bool tab = piece.GetData()[0] == L'\t';
            const int width = tab ? 4 - (v + viewX) % 4 : static_cast<int>(piece._GetLength());
            const int e = std::min(v + width, viewWidth);
            canvas->FillRect(Cells(cw, v, e, y, ch));
            if (tab) {
                // The glyph is clipped to the tab's visible cells: a tab cut
                // at the right edge must neither draw into the border column
                // (no scroll or redraw of the text refreshes it) nor end
                // early (what a cell shows must not depend on the view's
                // width, which changes without a redraw of the text).
                canvas->SetPenColor(MixColour(TabGlyphColour));
                const int m = ch / 2 - 1;
                const int a = 3 * ch / 17;
                // xe is the last pixel of the tab's full width, and right is the visible edge.
                // With cw 8, v 2, width 4 and e 6, xe is 47 and right is 49, so the end stroke is
                // drawn; with e 5, right is 41 and the line stops there.
                const int xe = cw * (v + width) - 1;
                const int right = cw * e + 1; // exclusive
                canvas->MoveTo(cw * v + 1, y + m);
                canvas->LineTo(std::min(xe, right), y + m);
                if (xe < right) {
                    canvas->MoveTo(xe, y + a);
                    canvas->LineTo(xe, y + 2 * m - a);
                }
            } else {
                // Each character is placed in its own cell and clipped to the piece's cells.
                canvas->TextOutCells(cw * v + 1, y, piece.GetData(), UnitCount(piece), cw,
                                     Cells(cw, v, e, y, ch));
            }
            v = e;
        }
        // With no piece drawn, no run colour has been set yet.
        if (k == 0 && runs._GetCount() > 0)
            canvas->SetBrushColor(MixColour(runs[0].backColour));
        // Fills from v to the next run's start in the current brush, then switches to that run.
        // For example, with runs at 0 and 5 and v at 3, cells 3 .. 4 are filled, then run 1 fills
        // up to viewWidth.
        for (;;) {
            const int end = k < runs._GetCount() ? runs[k].cell : viewWidth;
            if (end > v) {
                canvas->FillRect(Cells(cw, v, end, y, ch));
                v = end;
            }
            if (k >= runs._GetCount())
                break;
            canvas->SetBrushColor(MixColour(runs[k].backColour));
            ++k;
        }
    }
    // Restored so that later fills use the control colour.
    canvas->SetBrushColor(background);
}

void CEditorWindowOutput::ViewChanged(IWindowArea* area, int dx, int dy, bool modeChanged,
                                      INKEditMode) {
    PaintAll(area);
    const int width = area->GetWidth();
    const int height = area->GetHeight();
    const int cw = editor->GetCellWidth();
    const int ch = editor->GetCellHeight();
    // Scrolls stay inside the text columns; a width of 2 or less leaves an empty clip.
    const CRect clip = width > 2 ? RectWH(1, 0, width - 2, height) : CRect();
    bool hidCaret = false;
    if (dx != 0 || dy != 0) {
        // The caret is hidden before a scroll so that it is not copied with the pixels.
        if (area->IsCaretShown()) {
            area->HideCaret();
            hidCaret = true;
        }
        area->ScrollRect(-dx * cw, -dy * ch, clip);
    }
    if (modeChanged) {
        area->InvalidateRect(RectWH(0, 0, width, height));
        // The whole area is repainted: what the queue describes is shown
        // already, and its moves must never be applied later.
        textRenderer->DiscardFrames();
    } else {
        const int viewX = editor->GetViewX();
        const int viewY = editor->GetViewY();
        const CRect view = RectWH(viewX, viewY, editor->GetViewWidth(), editor->GetViewHeight());
        CRectArea region;
        // The renderer's frames are flushed so the draw operations can be read. Redraws are
        // gathered into one region; moves scroll the screen directly.
        textRenderer->FlushFrames();
        for (int i = 0; i < textRenderer->GetDrawOpCount(); ++i) {
            const CDrawOp op = textRenderer->GetDrawOp(i);
            CRect target;
            if (!op.Target().Intersect(view, target))
                continue;
            CRect r = ScaleRect(target.Offset(-viewX, -viewY), cw, ch, true).Offset(1, 0);
            if (!op.IsMove()) {
                region.AddRect(r);
                continue;
            }
            if (area->IsCaretShown()) {
                area->HideCaret();
                hidCaret = true;
            }
            // The source lies at the offset from target to source in pixels: if srcY - y is -1 and
            // ch is 16, it starts 16 pixels above.
            CRect source = r.Offset((op.srcX - op.x) * cw, (op.srcY - op.y) * ch);
            area->ScrollWindow(source, r.x0, r.y0, clip);
        }
        area->InvalidateRegion(region);
    }
    // The caret is shown again only once, after every scroll.
    if (hidCaret)
        area->ShowCaret();
    UpdateCaret(area);
    // Updated after UpdateCaret, which compares the old value.
    lastOverwrite = editor->GetOverwrite();
}

void CEditorWindowOutput::UpdateCaret(IWindowArea* area) {
    if (!area->IsActive())
        return;
    CRenderer* renderer = control->GetRenderer();
    const int cx = editor->GetCursorX() - editor->GetViewX();
    const int cy = editor->GetCursorY() - editor->GetViewY();
    // cx may equal viewWidth, so the caret can sit just after the last column. Outside the view,
    // or while a bar is open, the caret is hidden.
    const bool visible = cx >= 0 && cx <= editor->GetViewWidth() && cy >= 0 &&
                         cy < editor->GetViewHeight() && control->GetEditMode() == INKEditMode_Edit;
    if (!visible) {
        if (area->IsCaretShown())
            area->HideCaret();
        return;
    }
    if (!renderer->IsCaretCreated()) {
        // The editor became active while the control had the focus (a bar
        // closed): it gets its caret now. Without the focus there is none.
        if (!renderer->HasFocus())
            return;
        area->CreateCaret(GetCaretWidth(), editor->GetCellHeight() - 2);
        lastOverwrite = editor->GetOverwrite();
    }
    if (editor->GetOverwrite() != lastOverwrite)
        area->SetCaretXSize(GetCaretWidth());
    const int px = editor->GetCellWidth() * cx + GetCaretOffset();
    // The caret is ch - 2 tall and starts 1 pixel below the row top.
    const int py = editor->GetCellHeight() * cy + 1;
    if (!area->IsCaretShown()) {
        area->SetCaretPos(px, py);
        area->ShowCaret();
        return;
    }
    // When the renderer reports a cursor move but the pixel position is unchanged, the caret is
    // refreshed in place instead of being moved.
    if (textRenderer->IsCursorMoved()) {
        fw::TPoint at = area->GetCaretPos();
        if (at.X == px && at.Y == py) {
            area->RefreshCaret();
            return;
        }
    }
    area->SetCaretPos(px, py);
}

} // namespace Inkwell
