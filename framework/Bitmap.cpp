#include "Bitmap.h"

#include "Exception.h"

#include <algorithm>

namespace fw {

// The canvas takes the memory DC, with the picture selected into it, only
// when something draws; Handle() hands the picture out free of it.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& owner) : owner(owner) {}
    void Attach(HDC dc) { SetHandle(dc); }

protected:
    void CreateHandle() override { owner.SelectIntoCanvas(); }

private:
    TBitmap& owner;
};

TBitmap::TBitmap() : canvas(new TBitmapCanvas(*this)) {
    memoryDC = CreateCompatibleDC(nullptr);
    if (!memoryDC)
        throw Exception("TBitmap::TBitmap() - CreateCompatibleDC() failed");
}

TBitmap::~TBitmap() {
    FreeFromCanvas();
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memoryDC);
}

void TBitmap::SelectIntoCanvas() {
    if (bitmap && !originalBitmap)
        originalBitmap = SelectObject(memoryDC, bitmap);
    canvas->Attach(memoryDC);
}

void TBitmap::FreeFromCanvas() const {
    canvas->Attach(nullptr);
    if (originalBitmap) {
        SelectObject(memoryDC, originalBitmap);
        originalBitmap = nullptr;
    }
}

HBITMAP TBitmap::Handle() const {
    // A bitmap selected into one DC cannot be selected into another (a
    // button's, an image list's): the canvas lets go until it draws again.
    FreeFromCanvas();
    return bitmap;
}

void TBitmap::SetSize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == width && newHeight == height)
        return;
    bool drawing = canvas->HandleAllocated();
    FreeFromCanvas();
    HBITMAP created = nullptr;
    if (newWidth > 0 && newHeight > 0) {
        HDC screen = GetDC(nullptr);
        created = CreateCompatibleBitmap(screen, newWidth, newHeight);
        ReleaseDC(nullptr, screen);
        if (!created) {
            if (drawing)
                SelectIntoCanvas();
            throw Exception("TBitmap::SetSize() - CreateCompatibleBitmap() failed");
        }
        // Keep the part of the old picture that still fits.
        HDC copyDC = CreateCompatibleDC(nullptr);
        HGDIOBJ copyOriginal = SelectObject(copyDC, created);
        PatBlt(copyDC, 0, 0, newWidth, newHeight, WHITENESS);
        if (bitmap) {
            HGDIOBJ original = SelectObject(memoryDC, bitmap);
            BitBlt(copyDC, 0, 0, std::min(width, newWidth), std::min(height, newHeight), memoryDC,
                   0, 0, SRCCOPY);
            SelectObject(memoryDC, original);
        }
        SelectObject(copyDC, copyOriginal);
        DeleteDC(copyDC);
    }
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = created;
    width = newWidth;
    height = newHeight;
    if (drawing)
        SelectIntoCanvas();
}

} // namespace fw

namespace fw {

TCanvas* TBitmap::Canvas() {
    return canvas.get();
}

} // namespace fw
