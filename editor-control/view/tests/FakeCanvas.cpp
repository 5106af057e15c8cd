/*
 * Gives tests a canvas that stores labels instead of real pixels. Setters keep the brush, pen and
 * font state and record the call. Drawing calls turn that state into SPixel values through
 * SetBack, which sets a background, or Glyph, which sets a text label. Both skip pixels outside
 * the grid or the mask. Text is drawn on a fixed-pitch grid of gw by gh pixels per character.
 * CopyRect reads another FakeCanvas pixel by pixel, so two grids can be compared directly.
 */
#include "FakeCanvas.h"

#include "framework/Exception.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace InkwellTest {

namespace {

// Right and bottom are printed as stored, so the text matches the rectangle the caller passed.
std::string RectText(const fw::TRect& r) {
    char b[64];
    std::snprintf(b, sizeof b, "%d,%d,%d,%d", r.Left, r.Top, r.Right, r.Bottom);
    return b;
}

// At least six upper-case hex digits, so colour 0xFF prints as 0000FF.
std::string Hex(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%06X", v);
    return b;
}

} // namespace

// A negative size is clamped to 0. Pixels are copied one at a time because the row stride changes.
// For example, going from 4x3 to 2x5 keeps the top-left 2x3 block and fills rows 3 and 4 with
// UnpaintedColour.
void FakeCanvas::Resize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    SPixel unpainted;
    unpainted.back = UnpaintedColour;
    std::vector<SPixel> next(static_cast<size_t>(newWidth) * newHeight, unpainted);
    for (int y = 0; y < std::min(height, newHeight); ++y)
        for (int x = 0; x < std::min(width, newWidth); ++x)
            next[y * newWidth + x] = pixels[y * width + x];
    pixels.swap(next);
    width = newWidth;
    height = newHeight;
}

// The glyph field is split back into the parts Glyph packed: the character in the low 21 bits, gx
// in the next 6 bits and gy in the top 5 bits. A pixel without a glyph shows only its background.
std::string FakeCanvas::Describe(const SPixel& p) {
    std::string s = "back " + Hex(p.back);
    if (p.glyph) {
        int c = p.glyph & 0x1FFFFF;
        char b[96];
        std::snprintf(b, sizeof b, " glyph U+%04X (%d,%d) fore %06X font %u", c,
                      (p.glyph >> 21) & 0x3F, (p.glyph >> 27) & 0x1F, p.fore, p.font);
        s += b;
    }
    return s;
}

// Hashes the name, multiplies by 4, adds the pitch and keeps the low 24 bits, so a pixel's font
// label depends on both name and pitch but not on size or charset.
std::uint32_t FakeCanvas::FontId(const std::string& name, fw::TFontPitch pitch) {
    return static_cast<std::uint32_t>(std::hash<std::string>()(name) * 4 + pitch) & 0xFFFFFF;
}

void FakeCanvas::SetBrushColor(fw::TColor color) {
    brush = color;
    Record("Brush " + Hex(static_cast<std::uint32_t>(color)));
}

void FakeCanvas::SetPenColor(fw::TColor color) {
    penColor = color;
    Record("Pen " + Hex(static_cast<std::uint32_t>(color)));
}

void FakeCanvas::SetFontName(const std::string& name) {
    fontName = name;
    Record("FontName " + name);
}

void FakeCanvas::SetFontSize(int points) {
    fontSize = points;
    Record("FontSize " + std::to_string(points));
}

void FakeCanvas::SetFontPitch(fw::TFontPitch pitch) {
    fontPitch = pitch;
    Record("FontPitch " + std::to_string(static_cast<int>(pitch)));
}

void FakeCanvas::SetFontColor(fw::TColor color) {
    fontColor = color;
    Record("FontColor " + Hex(static_cast<std::uint32_t>(color)));
}

void FakeCanvas::SetFontCharset(BYTE charset) {
    fontCharset = charset;
    Record("FontCharset " + std::to_string(charset));
}

void FakeCanvas::SetTextTransparent(bool transparent) {
    textTransparent = transparent;
    Record(std::string("Transparent ") + (transparent ? "1" : "0"));
}

// Any write of a background wipes the glyph label as well, so a fill over text leaves no stale
// characters behind.
void FakeCanvas::SetBack(int x, int y, std::uint32_t colour) {
    if (!Writable(x, y))
        return;
    SPixel& p = At(x, y);
    p.back = colour;
    p.glyph = 0;
    p.fore = 0;
    p.font = 0;
}

// Each bound is clamped to the grid, with right and bottom exclusive. SetBack also applies the
// mask. The fill colour is the brush converted to RGB at the time of the call.
void FakeCanvas::FillRect(const fw::TRect& r) {
    Record("FillRect " + RectText(r));
    std::uint32_t colour = fw::ColorToRGB(brush);
    for (int y = std::max(r.Top, 0); y < std::min(r.Bottom, height); ++y)
        for (int x = std::max(r.Left, 0); x < std::min(r.Right, width); ++x)
            SetBack(x, y, colour);
}

// Sets the start point for the next LineTo; nothing is painted.
void FakeCanvas::MoveTo(int x, int y) {
    penX = x;
    penY = y;
    Record("MoveTo " + std::to_string(x) + "," + std::to_string(y));
}

void FakeCanvas::LineTo(int x, int y) {
    Record("LineTo " + std::to_string(x) + "," + std::to_string(y));
    std::uint32_t colour = fw::ColorToRGB(penColor);
    if (penY == y) {
        int step = x >= penX ? 1 : -1;
        for (int px = penX; px != x; px += step)
            SetBack(px, y, colour);
    } else if (penX == x) {
        int step = y >= penY ? 1 : -1;
        for (int py = penY; py != y; py += step)
            SetBack(x, py, colour);
    } else {
        throw fw::Exception("FakeCanvas::LineTo() - Only straight lines");
    }
    penX = x;
    penY = y;
}

void FakeCanvas::Glyph(int x0, int y0, int character, const fw::TRect* clip) {
    // A space over a transparent background leaves no mark: the screen
    // shows the same whether one was drawn or not.
    if (character == L' ' && textTransparent)
        return;
    // Colour and font id are worked out once per glyph, from the state at the time of the call.
    std::uint32_t fore = fw::ColorToRGB(fontColor);
    std::uint32_t font = FontId(fontName, fontPitch);
    // Every pixel of the box is labelled with the character and its own offset within the box. A
    // glyph drawn one pixel off therefore gives different labels, even where a real font would
    // leave that pixel blank.
    for (int gy = 0; gy < gh; ++gy) {
        for (int gx = 0; gx < gw; ++gx) {
            int x = x0 + gx, y = y0 + gy;
            if (!Writable(x, y))
                continue;
            if (clip && (x < clip->Left || x >= clip->Right || y < clip->Top || y >= clip->Bottom))
                continue;
            SPixel& p = At(x, y);
            // With an opaque background, the brush colour fills the cell behind the text. With a
            // transparent one, the old background stays and only the label changes.
            if (!textTransparent)
                p.back = fw::ColorToRGB(brush);
            p.glyph = static_cast<std::uint32_t>(character) |
                      static_cast<std::uint32_t>(gx & 0x3F) << 21 |
                      static_cast<std::uint32_t>(gy & 0x1F) << 27;
            p.fore = fore;
            p.font = font;
        }
    }
}

// Each byte is one character and advances by gw. Bytes are read as unsigned char so values above
// 127 do not become negative character codes.
void FakeCanvas::TextOut(int x, int y, const std::string& text) {
    Record("TextOut " + std::to_string(x) + "," + std::to_string(y) + " " + text);
    for (size_t i = 0; i < text.size(); ++i)
        Glyph(x + static_cast<int>(i) * gw, y, static_cast<unsigned char>(text[i]));
}

void FakeCanvas::TextOutW(int x, int y, const wchar_t* units, int count, const fw::TRect& clip) {
    DrawUnits("TextOutW", x, y, units, count, gw, &clip);
}

void FakeCanvas::TextOutCells(int x, int y, const wchar_t* units, int count, int cellWidth,
                              const fw::TRect& clip) {
    DrawUnits("TextOutCells", x, y, units, count, cellWidth, &clip);
}

// A high surrogate followed by a low one becomes a single code point that takes one cell. For
// example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate is drawn as
// it stands. Non-ASCII characters appear as '?' in the recorded text only.
void FakeCanvas::DrawUnits(const char* call, int x, int y, const wchar_t* units, int count,
                           int advance, const fw::TRect* clip) {
    std::string narrow;
    std::vector<int> chars;
    for (int i = 0; i < count; ++i) {
        int c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        chars.push_back(c);
        narrow += c < 128 ? static_cast<char>(c) : '?';
    }
    Record(std::string(call) + " " + std::to_string(x) + "," + std::to_string(y) + " " + narrow);
    // Drawn with a transparent background, as the painters ask.
    bool saved = textTransparent;
    // Transparency is forced only for these calls, and the painter's own setting is put back
    // afterwards.
    textTransparent = true;
    for (size_t i = 0; i < chars.size(); ++i)
        Glyph(x + static_cast<int>(i) * advance, y, chars[i], clip);
    textTransparent = saved;
}

// Equals the box that TextOut fills: bytes times gw wide, gh high.
fw::TSize FakeCanvas::TextExtent(const std::string& text) {
    return fw::TSize(static_cast<int>(text.size()) * gw, gh);
}

// Paints two one-pixel rings. The outer one uses EdgeOuterColour on the rectangle's border, with
// right and bottom taken as exclusive. The inner one uses EdgeInnerColour, one pixel further in.
// For 0,0,10,10 the rings run along 0..9 and 1..8. BF_ADJUST then shrinks the rectangle to
// 2,2,8,8, just inside the two rings.
void FakeCanvas::DrawEdge(fw::TRect& r, UINT edge, UINT flags) {
    Record("DrawEdge " + RectText(r) + " " + std::to_string(edge) + " " + std::to_string(flags));
    for (int ring = 0; ring < 2; ++ring) {
        std::uint32_t colour = ring == 0 ? EdgeOuterColour : EdgeInnerColour;
        int l = r.Left + ring, t = r.Top + ring, rr = r.Right - 1 - ring, b = r.Bottom - 1 - ring;
        for (int x = l; x <= rr; ++x) {
            SetBack(x, t, colour);
            SetBack(x, b, colour);
        }
        for (int y = t; y <= b; ++y) {
            SetBack(l, y, colour);
            SetBack(rr, y, colour);
        }
    }
    if (flags & BF_ADJUST)
        r = fw::TRect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
}

// The state is ORed into the marker, so frame controls in different states give different pixels.
// The loops are not clamped, but SetBack skips pixels that are off the grid or masked.
void FakeCanvas::DrawFrameControl(const fw::TRect& r, UINT type, UINT state) {
    Record("DrawFrameControl " + RectText(r) + " " + std::to_string(type) + " " +
           std::to_string(state));
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            SetBack(x, y, FrameControlColour | state);
}

// The reference dynamic_cast throws std::bad_cast unless the source is a FakeCanvas. Pixels are
// copied whole, glyph labels included. Destination pixels whose source lies outside the source
// grid become UnpaintedColour rather than keeping what was there.
void FakeCanvas::CopyRect(const fw::TRect& dest, Inkwell::ICanvas& source, const fw::TRect& src) {
    Record("CopyRect " + RectText(dest) + " from " + RectText(src));
    FakeCanvas& from = dynamic_cast<FakeCanvas&>(source);
    if (dest.Width() != src.Width() || dest.Height() != src.Height())
        throw fw::Exception("FakeCanvas::CopyRect() - Sizes differ");
    for (int dy = 0; dy < dest.Height(); ++dy) {
        for (int dx = 0; dx < dest.Width(); ++dx) {
            int sx = src.Left + dx, sy = src.Top + dy;
            int x = dest.Left + dx, y = dest.Top + dy;
            if (!Writable(x, y))
                continue;
            if (sx < 0 || sy < 0 || sx >= from.width || sy >= from.height) {
                SPixel garbage;
                garbage.back = UnpaintedColour;
                At(x, y) = garbage;
            } else {
                At(x, y) = from.At(sx, sy);
            }
        }
    }
}

} // namespace InkwellTest
