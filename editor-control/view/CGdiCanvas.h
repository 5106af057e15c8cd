// The real drawing surfaces: CGdiCanvas adapts a framework canvas (the
// control's own, or a bitmap's) to ICanvas; CGdiBitmap is a framework bitmap
// with such a canvas. See ICanvas.h.
#pragma once

#include "editor-control/view/ICanvas.h"

#include <memory>
#include <vector>

namespace fw {
class TBitmap;
class TCanvas;
} // namespace fw

namespace Inkwell {

class CGdiCanvas final : public ICanvas {
public:
    // The canvas is borrowed and must outlive this adapter.
    explicit CGdiCanvas(fw::TCanvas* canvas) : canvas(canvas) {}

    fw::TCanvas* GetCanvas() const { return canvas; }

    void SetBrushColor(fw::TColor color) override;
    fw::TColor GetBrushColor() override;
    void SetPenColor(fw::TColor color) override;
    void SetFontName(const std::string& name) override;
    void SetFontSize(int points) override;
    void SetFontPitch(fw::TFontPitch pitch) override;
    void SetFontColor(fw::TColor color) override;
    void SetFontCharset(BYTE charset) override;
    void SetTextTransparent(bool transparent) override;
    void FillRect(const fw::TRect& rect) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void TextOut(int x, int y, const std::string& text) override;
    void TextOutW(int x, int y, const wchar_t* units, int count, const fw::TRect& clip) override;
    void TextOutCells(int x, int y, const wchar_t* units, int count, int cellWidth,
                      const fw::TRect& clip) override;
    fw::TSize TextExtent(const std::string& text) override;
    void DrawEdge(fw::TRect& rect, UINT edge, UINT flags) override;
    void DrawFrameControl(const fw::TRect& rect, UINT type, UINT state) override;
    void CopyRect(const fw::TRect& dest, ICanvas& source, const fw::TRect& sourceRect) override;
    HDC GetHandle() override;

private:
    fw::TCanvas* canvas;
    std::vector<INT> advances; // TextOutCells' advance of each unit, reused
};

class CGdiBitmap final : public IBitmap {
public:
    CGdiBitmap();
    ~CGdiBitmap() override;
    int GetWidth() override;
    int GetHeight() override;
    void SetSize(int width, int height) override;
    ICanvas* GetCanvas() override { return canvas.get(); }
    fw::TBitmap* GetBitmap() const { return bitmap.get(); }

private:
    std::unique_ptr<fw::TBitmap> bitmap;
    std::unique_ptr<CGdiCanvas> canvas;
};

} // namespace Inkwell
