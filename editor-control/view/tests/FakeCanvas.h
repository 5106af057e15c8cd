// FakeCanvas: a canvas that paints labels into a pixel grid instead of
// pixels, for tests of the painters and of the screen as a whole without
// GDI. Each pixel holds a background colour and, where text was drawn, a
// glyph label: the character, its pixel within the glyph box, the text
// colour and the font. Two grids are equal exactly when a real screen would
// show the same picture for any font, so a comparison catches one-pixel
// shifts, wrong colours, wrong fonts and stale text.
//
// The fake font is fixed-pitch: every character is glyphWidth x glyphHeight
// pixels, whatever the font. Lines must be horizontal or vertical (the
// painters draw no others). DrawEdge paints two rings of marker colours and
// DrawFrameControl fills its rectangle with a marker of its state. Drawing
// is clipped to the grid and, when a mask is set, to the masked pixels
// (a window's update region while it paints).
//
// FakeBitmap is an IBitmap over a FakeCanvas whose resize keeps the
// overlapping pixels and fills new ones with UnpaintedColour; FakeCanvas
// also records every call as text when recording is on.
#pragma once

#include "editor-control/view/ICanvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace InkwellTest {

struct SPixel {
    std::uint32_t back = 0;  // fill colour (0x00BBGGRR) or a marker
    std::uint32_t glyph = 0; // 0, or character | gx << 21 | gy << 27
    std::uint32_t fore = 0;  // text colour of the glyph
    std::uint32_t font = 0;  // font id of the glyph
    bool operator==(const SPixel& o) const {
        return back == o.back && glyph == o.glyph && fore == o.fore && font == o.font;
    }
    bool operator!=(const SPixel& o) const { return !(*this == o); }
};

class FakeCanvas : public Inkwell::ICanvas {
public:
    static constexpr std::uint32_t UnpaintedColour = 0x7E000000;
    static constexpr std::uint32_t EdgeOuterColour = 0x7D000001;
    static constexpr std::uint32_t EdgeInnerColour = 0x7D000002;
    static constexpr std::uint32_t FrameControlColour = 0x7C000000; // | state

    FakeCanvas(int glyphWidth = 8, int glyphHeight = 16) : gw(glyphWidth), gh(glyphHeight) {}
    virtual ~FakeCanvas() = default;

    // --- The grid ------------------------------------------------------------
    void Resize(int width, int height); // keeps the overlap
    int Width() const { return width; }
    int Height() const { return height; }
    const SPixel& At(int x, int y) const { return pixels[y * width + x]; }
    SPixel& At(int x, int y) { return pixels[y * width + x]; }
    // Restricts drawing to pixels whose mask entry is nonzero (null: none).
    void SetMask(const std::vector<std::uint8_t>* value) { mask = value; }
    // Text of one pixel for messages.
    static std::string Describe(const SPixel& p);
    // The character of the glyph at (x, y), or 0.
    int CharAt(int x, int y) const { return At(x, y).glyph & 0x1FFFFF; }
    // Font id of a name and pitch.
    static std::uint32_t FontId(const std::string& name, fw::TFontPitch pitch);

    // --- Recording -----------------------------------------------------------
    bool recording = false;
    std::vector<std::string> calls;

    // --- ICanvas ---------------------------------------------------------------
    void SetBrushColor(fw::TColor color) override;
    fw::TColor GetBrushColor() override { return brush; }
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
    void CopyRect(const fw::TRect& dest, Inkwell::ICanvas& source,
                  const fw::TRect& sourceRect) override;
    HDC GetHandle() override { return nullptr; }

    // State, for tests of what the painters set.
    fw::TColor penColor = 0;
    fw::TColor fontColor = 0;
    std::string fontName;
    int fontSize = 0;
    fw::TFontPitch fontPitch = fw::fpDefault;
    BYTE fontCharset = 1;
    bool textTransparent = false;

private:
    void Record(const std::string& call) {
        if (recording)
            calls.push_back(call);
    }
    bool Writable(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height && (!mask || (*mask)[y * width + x]);
    }
    void SetBack(int x, int y, std::uint32_t colour);
    // A glyph's box at (x, y); only its pixels inside clip, when given.
    void Glyph(int x, int y, int character, const fw::TRect* clip = nullptr);
    // The text calls: characters advance by advance pixels each.
    void DrawUnits(const char* call, int x, int y, const wchar_t* units, int count, int advance,
                   const fw::TRect* clip);

    int gw, gh;
    int width = 0, height = 0;
    std::vector<SPixel> pixels;
    const std::vector<std::uint8_t>* mask = nullptr;
    fw::TColor brush = 0;
    int penX = 0, penY = 0;
};

class FakeBitmap : public Inkwell::IBitmap {
public:
    FakeBitmap(int glyphWidth = 8, int glyphHeight = 16) : canvas(glyphWidth, glyphHeight) {}
    int GetWidth() override { return canvas.Width(); }
    int GetHeight() override { return canvas.Height(); }
    void SetSize(int width, int height) override { canvas.Resize(width, height); }
    Inkwell::ICanvas* GetCanvas() override { return &canvas; }
    FakeCanvas canvas;
};

} // namespace InkwellTest
