// A drawing surface over a device context, with its own font, brush and pen
// that are selected into the context when it is used. The context comes from
// the owner: a bitmap's memory DC, a control's paint DC or a DC fetched on
// demand outside painting (CreateHandle).
//
// Handle() returns the context with the canvas's font, pen and brush selected,
// the font colour as text colour and the background mode set, so code may
// call GDI directly on it (TextOutW, DrawEdge) and get the canvas's state.
// Text is drawn with a transparent background when TextTransparent is set or
// the brush style is bsClear; otherwise on the brush colour.
#pragma once

#include "Color.h"
#include "Component.h"
#include "Font.h"
#include "Rect.h"
#include "base/WinApi.h"

#include <functional>
#include <string>

namespace fw {

enum TBrushStyle { bsSolid, bsClear };

class FW_API TBrush : public TObject {
public:
    ~TBrush() override;
    TColor Color() const { return color; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return style; }
    void SetStyle(TBrushStyle value);
    HBRUSH Handle() const;
    std::function<void()> OnChange;

private:
    void Changed();
    TColor color = clWhite;
    TBrushStyle style = bsSolid;
    mutable HBRUSH handle = nullptr;
};

enum TPenStyle { psSolid, psDash, psDot, psClear };

class FW_API TPen : public TObject {
public:
    ~TPen() override;
    TColor Color() const { return color; }
    void SetColor(TColor value);
    int Width() const { return width; }
    void SetWidth(int value);
    TPenStyle Style() const { return style; }
    void SetStyle(TPenStyle value);
    HPEN Handle() const;
    std::function<void()> OnChange;

private:
    void Changed();
    TColor color = clBlack;
    int width = 1;
    TPenStyle style = psSolid;
    mutable HPEN handle = nullptr;
};

class FW_API TCanvas : public TObject {
public:
    TCanvas();
    ~TCanvas() override;

    HDC Handle();
    bool HandleAllocated() const { return dc != nullptr; }

    TFont& Font() { return font; }
    TBrush& Brush() { return brush; }
    TPen& Pen() { return pen; }

    bool TextTransparent() const { return textTransparent; }
    void SetTextTransparent(bool value);

    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    // A line from the pen position to (x, y); the end point is not drawn.
    void LineTo(int x, int y);
    TPoint PenPos() const { return penPos; }

    void TextOut(int x, int y, const std::string& text);
    void TextOut(int x, int y, const std::wstring& text);
    TSize TextExtent(const std::string& text);
    TSize TextExtent(const std::wstring& text);
    int TextWidth(const std::string& text) { return TextExtent(text).cx; }
    int TextHeight(const std::string& text) { return TextExtent(text).cy; }

    // Copies source's sourceRect to dest on this canvas (stretched when the
    // sizes differ).
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);

    // The bounding rectangle of the current clipping region (the paint
    // rectangle while a control paints).
    TRect ClipRect();

    // 0x00BBGGRR of one pixel (tests and diagnostics).
    std::uint32_t Pixel(int x, int y);

protected:
    // Called when a context is needed and none is attached.
    virtual void CreateHandle();
    // Attaches a context (or detaches with nullptr); the previous context gets
    // its original objects back.
    void SetHandle(HDC value);

private:
    void SelectObjects();
    void RequireState();

    HDC dc = nullptr;
    HGDIOBJ originalFont = nullptr;
    HGDIOBJ originalBrush = nullptr;
    HGDIOBJ originalPen = nullptr;
    TFont font;
    TBrush brush;
    TPen pen;
    TPoint penPos;
    bool textTransparent = false;
};

} // namespace fw
