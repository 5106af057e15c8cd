#include "Bitmap.h"

#include "Exception.h"

#include <algorithm>

namespace fw {

class TBitmap::TBitmapCanvas : public TCanvas {
public:
    void Attach(HDC dc) { SetHandle(dc); }
};

TBitmap::TBitmap() : canvas(new TBitmapCanvas) {
    memoryDC = CreateCompatibleDC(nullptr);
    if (!memoryDC)
        throw Exception("TBitmap::TBitmap() - CreateCompatibleDC() failed");
    canvas->Attach(memoryDC);
}

TBitmap::~TBitmap() {
    canvas->Attach(nullptr);
    if (originalBitmap)
        SelectObject(memoryDC, originalBitmap);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memoryDC);
}

void TBitmap::SetSize(int newWidth, int newHeight) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    if (newWidth == width && newHeight == height)
        return;
    HBITMAP created = nullptr;
    if (newWidth > 0 && newHeight > 0) {
        HDC screen = GetDC(nullptr);
        created = CreateCompatibleBitmap(screen, newWidth, newHeight);
        ReleaseDC(nullptr, screen);
        if (!created)
            throw Exception("TBitmap::SetSize() - CreateCompatibleBitmap() failed");
        // Keep the part of the old picture that still fits.
        HDC copyDC = CreateCompatibleDC(nullptr);
        HGDIOBJ copyOriginal = SelectObject(copyDC, created);
        PatBlt(copyDC, 0, 0, newWidth, newHeight, WHITENESS);
        if (bitmap)
            BitBlt(copyDC, 0, 0, std::min(width, newWidth), std::min(height, newHeight), memoryDC,
                   0, 0, SRCCOPY);
        SelectObject(copyDC, copyOriginal);
        DeleteDC(copyDC);
    }
    if (created) {
        HGDIOBJ previous = SelectObject(memoryDC, created);
        if (!originalBitmap)
            originalBitmap = previous;
    } else if (originalBitmap) {
        SelectObject(memoryDC, originalBitmap);
        originalBitmap = nullptr;
    }
    if (bitmap)
        DeleteObject(bitmap);
    bitmap = created;
    width = newWidth;
    height = newHeight;
}

} // namespace fw

namespace fw {

TCanvas* TBitmap::Canvas() {
    return canvas.get();
}

} // namespace fw
