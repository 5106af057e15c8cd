// ICanvas and IBitmap: the drawing surfaces of the editor control's windows,
// as small interfaces so that the painters and the window layout can be run
// against recording fakes as well as real GDI.
//
// ICanvas offers exactly what the painters use: brush, pen and font state,
// rectangle fills, lines, 8-bit and UTF-16 text, text measuring, the two
// themed frame calls, copying from another canvas and the device context
// (the editing engine measures its character cell on it). Rectangles are
// fw::TRect, right and bottom exclusive, as the platform takes them; colours
// are the framework's colour values (system colours resolved when drawing).
//
// IBitmap is an off-screen picture whose size can change at any time while
// its canvas keeps its state (font, brush, pen, transparent text): outputs
// prepare a canvas once, when their area is built.
//
// CGdiCanvas and CGdiBitmap (CGdiCanvas.h) are the real implementations;
// the tests have a fake that paints labels into a pixel grid.
#pragma once

#include "base/WinApi.h"
#include "framework/Color.h"
#include "framework/Font.h"
#include "framework/Rect.h"

#include <string>

namespace Inkwell {

class ICanvas {
public:
    virtual void SetBrushColor(fw::TColor color) = 0;
    virtual fw::TColor GetBrushColor() = 0;
    virtual void SetPenColor(fw::TColor color) = 0;

    virtual void SetFontName(const std::string& name) = 0;
    virtual void SetFontSize(int points) = 0;
    virtual void SetFontPitch(fw::TFontPitch pitch) = 0;
    virtual void SetFontColor(fw::TColor color) = 0;
    virtual void SetFontCharset(BYTE charset) = 0;
    // Text is drawn without filling its background.
    virtual void SetTextTransparent(bool transparent) = 0;

    virtual void FillRect(const fw::TRect& rect) = 0;
    virtual void MoveTo(int x, int y) = 0;
    // A line from the pen position to (x, y); the end point is not drawn.
    virtual void LineTo(int x, int y) = 0;
    // 8-bit text (code page 1252) with the canvas's font.
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    // UTF-16 units as they are, always with a transparent background, and
    // nothing drawn outside clip: a glyph wider than the font's cell (an
    // emoji from a fallback font) stays inside the box it was written in.
    virtual void TextOutW(int x, int y, const wchar_t* units, int count, const fw::TRect& clip) = 0;
    // UTF-16 units on a grid of cells, with a transparent background: every
    // character (a surrogate pair is one) advances by exactly cellWidth
    // pixels, whatever the width of its glyph, and nothing is drawn outside
    // clip, so a glyph wider than its cell neither pushes the characters
    // after it off their cells nor paints into the cells beside it.
    virtual void TextOutCells(int x, int y, const wchar_t* units, int count, int cellWidth,
                              const fw::TRect& clip) = 0;
    virtual fw::TSize TextExtent(const std::string& text) = 0;
    // The platform's DrawEdge; with BF_ADJUST rect becomes the interior.
    virtual void DrawEdge(fw::TRect& rect, UINT edge, UINT flags) = 0;
    // The platform's DrawFrameControl.
    virtual void DrawFrameControl(const fw::TRect& rect, UINT type, UINT state) = 0;
    // Copies source's sourceRect to dest (same size) on this canvas.
    virtual void CopyRect(const fw::TRect& dest, ICanvas& source, const fw::TRect& sourceRect) = 0;
    // The device context with the canvas's state selected (cell measuring);
    // a fake answers null.
    virtual HDC GetHandle() = 0;

protected:
    ~ICanvas() = default;
};

class IBitmap {
public:
    virtual ~IBitmap() = default;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // Keeps the canvas and its state; the picture's content is undefined
    // afterwards except where the painters redraw it.
    virtual void SetSize(int width, int height) = 0;
    virtual ICanvas* GetCanvas() = 0;
};

} // namespace Inkwell
