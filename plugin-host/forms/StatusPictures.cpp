/*
 * Draws the 16 x 16 status pictures for the plug-in lists and the up and down arrow bitmaps. Each
 * status picture is painted on a background filled with a mask colour, which the image list drops
 * when the bitmap is added.
 */
#include "plugin-host/forms/StatusPictures.h"

#include "framework/Bitmap.h"
#include "framework/Canvas.h"
#include "framework/ImageList.h"

#include <memory>

using namespace fw;

namespace {

// Used only as the mask key, so any shape drawn in this colour would also turn transparent.
const TColor Transparent = 0xFF00FF;

void Fill(TCanvas* canvas, TColor color, int left, int top, int right, int bottom) {
    canvas->Brush().SetColor(color);
    canvas->FillRect(TRect(left, top, right, bottom));
}

void Line(TCanvas* canvas, TColor color, int x1, int y1, int x2, int y2) {
    canvas->Pen().SetColor(color);
    // Lines are two pixels wide.
    canvas->Pen().SetWidth(2);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
}

void Draw(TCanvas* canvas, int picture) {
    Fill(canvas, Transparent, 0, 0, 16, 16);
    switch (picture) {
    case 0: // a red square with a white cross
        Fill(canvas, 0x2020C0, 1, 1, 15, 15);
        Line(canvas, clWhite, 4, 4, 12, 12);
        Line(canvas, clWhite, 12, 4, 4, 12);
        break;
    case 1: // a grey disc-like square: installed, switched off
        Fill(canvas, clGray, 3, 3, 13, 13);
        Fill(canvas, clSilver, 5, 5, 11, 11);
        break;
    case 2: // a green square with a tick
        Fill(canvas, 0x30A030, 1, 1, 15, 15);
        Line(canvas, clWhite, 4, 8, 7, 11);
        Line(canvas, clWhite, 7, 11, 12, 4);
        break;
    case 3: // a yellow square with an exclamation mark
        Fill(canvas, 0x00C8F0, 1, 1, 15, 15);
        Fill(canvas, clBlack, 7, 3, 9, 10);
        Fill(canvas, clBlack, 7, 11, 9, 13);
        break;
    default: // a white page with a grey frame: stored, not installed here
        Fill(canvas, clGray, 3, 1, 13, 15);
        Fill(canvas, clWhite, 4, 2, 12, 14);
        break;
    }
}

} // namespace

void AddStatusPictures(TImageList* list) {
    // Pictures are added in the order 0 to 4, so each image index equals its picture number;
    // picture 4 uses the default case.
    for (int picture = 0; picture < 5; picture++) {
        std::unique_ptr<TBitmap> bitmap(new TBitmap());
        bitmap->SetSize(16, 16);
        Draw(bitmap->Canvas(), picture);
        list->AddMasked(bitmap.get(), Transparent);
    }
}

void DrawArrow(TBitmap& bitmap, bool up) {
    bitmap.SetSize(16, 16);
    TCanvas* canvas = bitmap.Canvas();
    // The arrow sits on a button-face background, with no mask.
    Fill(canvas, clBtnFace, 0, 0, 16, 16);
    // The six rows widen by two pixels each: row 0 covers x 7 to 9 and row 5 covers x 2 to 14. The
    // tip is at y 4 for an up arrow and at y 11 for a down arrow.
    for (int row = 0; row < 6; row++) {
        int y = up ? 4 + row : 11 - row;
        Fill(canvas, clBlack, 7 - row, y, 9 + row, y + 1);
    }
}
