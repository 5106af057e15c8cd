// An off-screen picture in the screen's format with a canvas over it. Its
// size can change at any time: the overlapping part of the picture and the
// canvas's font, brush and pen are kept.
//
// The picture is selected into the canvas's memory DC only while the canvas
// is used: Handle() takes it out again, so that a button or an image list
// can select it into a DC of its own.
#pragma once

#include "Canvas.h"

#include <memory>

namespace fw {

class FW_API TBitmap : public TObject {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const { return width; }
    int Height() const { return height; }
    void SetWidth(int value) { SetSize(value, height); }
    void SetHeight(int value) { SetSize(width, value); }
    void SetSize(int newWidth, int newHeight);

    TCanvas* Canvas();
    HBITMAP Handle() const;

private:
    class TBitmapCanvas;
    void SelectIntoCanvas();
    void FreeFromCanvas() const;

    std::unique_ptr<TBitmapCanvas> canvas;
    HDC memoryDC = nullptr;
    HBITMAP bitmap = nullptr;
    mutable HGDIOBJ originalBitmap = nullptr;
    int width = 0;
    int height = 0;
};

} // namespace fw
