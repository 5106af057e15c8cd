/*
 * Adapts a borrowed framework canvas to ICanvas, mostly by forwarding each call. The two wide-text
 * calls go directly to GDI's ExtTextOutW on the canvas's device context. They draw with a
 * transparent background over fills made beforehand, clip to a given rectangle, and restore the
 * background mode afterwards. CGdiBitmap owns a framework bitmap together with an adapter over
 * that bitmap's canvas.
 */
#include "editor-control/view/CGdiCanvas.h"

#include "editor-control/text/TextScan.h"
#include "framework/Bitmap.h"
#include "framework/Canvas.h"
#include "framework/Exception.h"

namespace Inkwell {

void CGdiCanvas::SetBrushColor(fw::TColor color) {
    canvas->Brush().SetColor(color);
}

fw::TColor CGdiCanvas::GetBrushColor() {
    return canvas->Brush().Color();
}

void CGdiCanvas::SetPenColor(fw::TColor color) {
    canvas->Pen().SetColor(color);
}

void CGdiCanvas::SetFontName(const std::string& name) {
    canvas->Font().SetName(name);
}

void CGdiCanvas::SetFontSize(int points) {
    canvas->Font().SetSize(points);
}

void CGdiCanvas::SetFontPitch(fw::TFontPitch pitch) {
    canvas->Font().SetPitch(pitch);
}

void CGdiCanvas::SetFontColor(fw::TColor color) {
    canvas->Font().SetColor(color);
}

void CGdiCanvas::SetFontCharset(BYTE charset) {
    canvas->Font().SetCharset(charset);
}

void CGdiCanvas::SetTextTransparent(bool transparent) {
    canvas->SetTextTransparent(transparent);
}

void CGdiCanvas::FillRect(const fw::TRect& rect) {
    canvas->FillRect(rect);
}

void CGdiCanvas::MoveTo(int x, int y) {
    canvas->MoveTo(x, y);
}

void CGdiCanvas::LineTo(int x, int y) {
    canvas->LineTo(x, y);
}

void CGdiCanvas::TextOut(int x, int y, const std::string& text) {
    canvas->TextOut(x, y, text);
}

void CGdiCanvas::TextOutW(int x, int y, const wchar_t* units, int count, const fw::TRect& clip) {
    if (count <= 0)
        return;
    HDC dc = canvas->Handle();
    // Transparent mode keeps the cell fill made before the call, and the old mode is restored so
    // later framework text is unaffected.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r = clip.ToRECT();
    ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, units, static_cast<UINT>(count), nullptr);
    SetBkMode(dc, oldMode);
}

void CGdiCanvas::TextOutCells(int x, int y, const wchar_t* units, int count, int cellWidth,
                              const fw::TRect& clip) {
    if (count <= 0)
        return;
    // One advance for each unit, to the start of the next one: a surrogate
    // pair's first unit advances by nothing and its second by the cell, so
    // the pair takes one cell whether the system draws it as one glyph or,
    // without a font for it, as two.
    advances.assign(static_cast<size_t>(count), cellWidth);
    for (int i = 0; i + 1 < count; ++i) {
        if (TextScan::IsHigh(units[i]) && TextScan::IsLow(units[i + 1]))
            advances[static_cast<size_t>(i++)] = 0;
    }
    HDC dc = canvas->Handle();
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT r = clip.ToRECT();
    ::ExtTextOutW(dc, x, y, ETO_CLIPPED, &r, units, static_cast<UINT>(count), advances.data());
    SetBkMode(dc, oldMode);
}

fw::TSize CGdiCanvas::TextExtent(const std::string& text) {
    return canvas->TextExtent(text);
}

void CGdiCanvas::DrawEdge(fw::TRect& rect, UINT edge, UINT flags) {
    RECT r = rect.ToRECT();
    ::DrawEdge(canvas->Handle(), &r, edge, flags);
    // The rectangle is copied back, so any change DrawEdge makes to it reaches the caller.
    rect = fw::TRect(r);
}

void CGdiCanvas::DrawFrameControl(const fw::TRect& rect, UINT type, UINT state) {
    RECT r = rect.ToRECT();
    ::DrawFrameControl(canvas->Handle(), &r, type, state);
}

void CGdiCanvas::CopyRect(const fw::TRect& dest, ICanvas& source, const fw::TRect& sourceRect) {
    // Only another GDI canvas can be a source; any other canvas throws.
    CGdiCanvas* gdi = dynamic_cast<CGdiCanvas*>(&source);
    if (!gdi)
        throw fw::Exception("CGdiCanvas::CopyRect() - Source is not a GDI canvas");
    canvas->CopyRect(dest, *gdi->canvas, sourceRect);
}

HDC CGdiCanvas::GetHandle() {
    return canvas->Handle();
}

// The bitmap is created before the adapter that borrows its canvas. Because it is declared first,
// it is also destroyed after that adapter.
CGdiBitmap::CGdiBitmap() : bitmap(new fw::TBitmap()) {
    canvas.reset(new CGdiCanvas(bitmap->Canvas()));
}

CGdiBitmap::~CGdiBitmap() = default;

int CGdiBitmap::GetWidth() {
    return bitmap->Width();
}

int CGdiBitmap::GetHeight() {
    return bitmap->Height();
}

void CGdiBitmap::SetSize(int width, int height) {
    bitmap->SetSize(width, height);
}

} // namespace Inkwell
