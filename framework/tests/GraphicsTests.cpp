/*
 * Checks the drawing layer against what GDI actually puts into bitmaps: 8-bit to UTF-16 conversion
 * through code page 1252, system colour lookup, DPI scaling, and canvas fills, lines, text,
 * extents and copies. Each canvas test draws into an off-screen TBitmap and reads pixels back
 * through Pixel, comparing them with the COLORREF constants below. The bitmap tests then check
 * that resizing keeps the picture and canvas state, and that the device context always has the
 * canvas's current font and brush selected.
 */
#include "TestSupport.h"

#include "framework/Bitmap.h"
#include "framework/Color.h"
#include "framework/Screen.h"
#include "framework/Strings.h"

#include <gtest/gtest.h>

using namespace fw;

namespace {

// COLORREF keeps red in the low byte and blue in the third, so these read as 0x00BBGGRR, the same
// layout Pixel returns.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kYellow = 0x00FFFF;

// Sets the style as well as the colour, so the fill still paints after a test has left the brush
// at bsClear.
void Fill(TBitmap& b, TColor color) {
    b.Canvas()->Brush().SetColor(color);
    b.Canvas()->Brush().SetStyle(bsSolid);
    b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
}

// Reads every pixel through the canvas, so a 40 by 30 bitmap takes 1200 reads.
int CountPixels(TBitmap& b, std::uint32_t color) {
    int count = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Canvas()->Pixel(x, y) == color)
                ++count;
    return count;
}

} // namespace

TEST(Strings, ConvertThroughCodePage1252WhateverTheAnsiCodePage) {
    // 0x80 and 0x9F lie where code page 1252 differs from Latin-1, so they become U+20AC and
    // U+0178 only when that page is used, whatever ANSI page the machine has.
    EXPECT_EQ(AnsiToWide("A\x80\x9F\xE9"), std::wstring(L"A\u20AC\u0178\u00E9"));
    EXPECT_EQ(WideToAnsi(L"A\u20AC\u0178\u00E9"), std::string("A\x80\x9F\xE9"));
    // A character with no 1252 form becomes a single question mark.
    EXPECT_EQ(WideToAnsi(L"\u4E2D"), "?");
    EXPECT_EQ(AnsiToWide(""), L"");
    // An embedded NUL does not end the string: all three units pass through.
    EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(Colors, SystemColoursResolveAndPlainColoursPassThrough) {
    // System colour constants resolve to the current GetSysColor value, so these expectations
    // follow the desktop's settings.
    EXPECT_EQ(ColorToRGB(clWindow), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clHighlightText), GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
}

TEST(Screen, ScalesDesignValuesByTheScreenResolution) {
    // A value of 96 maps to one inch at the screen's resolution, so at 144 pixels per inch
    // ScaleX(96) gives 144.
    EXPECT_EQ(ScaleX(96), PixelsPerInchX());
    EXPECT_EQ(ScaleY(96), PixelsPerInchY());
    EXPECT_EQ(ScaleX(0), 0);
}

TEST(Canvas, FillsWithPlainAndSystemColours) {
    TBitmap b;
    b.SetSize(8, 6);
    Fill(b, clRed);
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), kRed);
    EXPECT_EQ(b.Canvas()->Pixel(7, 5), kRed);
    Fill(b, clBtnFace);
    EXPECT_EQ(b.Canvas()->Pixel(3, 3), GetSysColor(COLOR_BTNFACE));
    // With bsClear the fill leaves the pixels alone, so the button-face colour remains.
    b.Canvas()->Brush().SetStyle(bsClear);
    b.Canvas()->FillRect(TRect(0, 0, 8, 6));
    EXPECT_EQ(b.Canvas()->Pixel(3, 3), GetSysColor(COLOR_BTNFACE));
}

TEST(Canvas, LineToLeavesItsEndPointUndrawn) {
    TBitmap b;
    b.SetSize(12, 12);
    Fill(b, clWhite);
    b.Canvas()->Pen().SetColor(clBlack);
    b.Canvas()->MoveTo(2, 5);
    // The line covers x from 2 to 7 and stops short of the end point, while the pen moves on to
    // (8, 5).
    b.Canvas()->LineTo(8, 5);
    for (int x = 2; x < 8; ++x)
        EXPECT_EQ(b.Canvas()->Pixel(x, 5), kBlack) << x;
    EXPECT_EQ(b.Canvas()->Pixel(8, 5), kWhite);
    EXPECT_EQ(b.Canvas()->Pixel(1, 5), kWhite);
    EXPECT_EQ(b.Canvas()->PenPos().X, 8);
    // A second segment starts where the first ended.
    b.Canvas()->Pen().SetColor(clRed);
    // This segment starts at the pen position (8, 5), which the first left undrawn, so that pixel
    // turns red while (8, 9) is again left out.
    b.Canvas()->LineTo(8, 9);
    EXPECT_EQ(b.Canvas()->Pixel(8, 5), kRed);
    EXPECT_EQ(b.Canvas()->Pixel(8, 9), kWhite);
}

TEST(Canvas, TextBackgroundIsTransparentOnRequestAndTheBrushOtherwise) {
    for (bool transparent : {true, false}) {
        TBitmap b;
        b.SetSize(40, 30);
        Fill(b, clBlue);
        TCanvas* c = b.Canvas();
        // 0x00FFFF equals kYellow; only in opaque mode is the text cell filled with this brush
        // colour.
        c->Brush().SetColor(0x00FFFF);
        c->Font().SetName("Arial");
        c->Font().SetHeight(-20);
        c->Font().SetColor(clWhite);
        c->SetTextTransparent(transparent);
        c->TextOut(2, 2, std::string("W"));
        EXPECT_GT(CountPixels(b, kWhite), 0) << transparent;
        if (transparent)
            EXPECT_EQ(CountPixels(b, kYellow), 0);
        else
            EXPECT_GT(CountPixels(b, kYellow), 0);
    }
}

TEST(Canvas, WideTextOutDrawsTheUnitsAsTheyAre) {
    TBitmap b;
    b.SetSize(40, 30);
    Fill(b, clWhite);
    b.Canvas()->Font().SetColor(clBlack);
    b.Canvas()->SetTextTransparent(true);
    b.Canvas()->TextOut(2, 2, std::wstring(L"\u20AC"));
    EXPECT_GT(CountPixels(b, kBlack), 0);
}

TEST(Canvas, TextExtentFollowsTheTextAndAFixedPitchFont) {
    TBitmap b;
    b.SetSize(4, 4);
    TCanvas* c = b.Canvas();
    c->Font().SetName("Courier New");
    c->Font().SetSize(10);
    c->Font().SetPitch(fpFixed);
    TSize one = c->TextExtent(std::string("W"));
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(one.cy, 0);
    EXPECT_EQ(c->TextExtent(std::string("WWW")).cx, 3 * one.cx);
    // Narrow and wide letters get the same cell only because the pitch is fixed.
    EXPECT_EQ(c->TextExtent(std::string("iii")).cx, 3 * one.cx);
    EXPECT_EQ(c->TextWidth(""), 0);
    // A bigger size gives a bigger cell.
    c->Font().SetSize(20);
    EXPECT_GT(c->TextExtent(std::string("W")).cx, one.cx);
    EXPECT_EQ(c->Font().Size(), 20);
}

TEST(Canvas, CopyRectCopiesFromAnotherCanvas) {
    TBitmap from, to;
    from.SetSize(10, 10);
    to.SetSize(20, 20);
    Fill(from, clWhite);
    from.Canvas()->Brush().SetColor(clRed);
    from.Canvas()->FillRect(TRect(2, 2, 4, 4));
    Fill(to, 0x00FF00);
    // Both rectangles are 5 by 5, so source (x, y) lands at (x + 10, y + 10): the red square
    // (2,2)-(4,4) becomes (12,12)-(14,14) with right and bottom exclusive, so 12 and 13 are red
    // and 14 is white.
    to.Canvas()->CopyRect(TRect(10, 10, 15, 15), *from.Canvas(), TRect(0, 0, 5, 5));
    EXPECT_EQ(to.Canvas()->Pixel(12, 12), kRed);
    EXPECT_EQ(to.Canvas()->Pixel(13, 13), kRed);
    EXPECT_EQ(to.Canvas()->Pixel(14, 14), kWhite);
    EXPECT_EQ(to.Canvas()->Pixel(10, 10), kWhite);
    EXPECT_EQ(to.Canvas()->Pixel(9, 9), kGreen);
    EXPECT_EQ(to.Canvas()->Pixel(15, 15), kGreen);
}

TEST(Bitmap, ResizingKeepsThePictureAndTheCanvasState) {
    TBitmap b;
    b.SetSize(10, 10);
    Fill(b, clRed);
    b.Canvas()->Brush().SetColor(0x00FF00);
    b.Canvas()->Font().SetName("Courier New");
    // Growing from 10 by 10 keeps the old pixels and resets the clip rectangle to the new size,
    // while brush colour and font survive.
    b.SetSize(20, 15);
    EXPECT_EQ(b.Width(), 20);
    EXPECT_EQ(b.Height(), 15);
    EXPECT_EQ(b.Canvas()->Pixel(5, 5), kRed);
    EXPECT_EQ(b.Canvas()->ClipRect(), TRect(0, 0, 20, 15));
    b.Canvas()->FillRect(TRect(15, 12, 20, 15));
    EXPECT_EQ(b.Canvas()->Pixel(17, 13), kGreen);
    EXPECT_EQ(b.Canvas()->Font().Name(), "Courier New");
    b.SetSize(0, 0);
    // Shrinking to nothing drops the picture, so the 3 by 3 area comes back white rather than red.
    b.SetSize(3, 3);
    EXPECT_EQ(b.Canvas()->Pixel(1, 1), kWhite);
}

TEST(Bitmap, FontChangesWhileSelectedLeaveNoStaleHandle) {
    TBitmap b;
    b.SetSize(60, 30);
    // The handle is read once; after each font or brush change this same context must have the
    // object's current handle selected.
    HDC dc = b.Canvas()->Handle();
    for (int size = 8; size < 40; size += 4) {
        b.Canvas()->Font().SetSize(size);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), b.Canvas()->Font().Handle());
        // The loop counter doubles as a colour, giving a different brush each pass.
        b.Canvas()->Brush().SetColor(size);
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), b.Canvas()->Brush().Handle());
    }
}
