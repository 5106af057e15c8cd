/*
 * A push button over the system BUTTON class that can show a picture: either a TBitmap as it is,
 * or an icon built from a bitmap whose colour-key pixels become transparent. The style bits and
 * BM_SETIMAGE are set both at window creation and by the setters when the window already exists,
 * so either order of calls works. A click with a modal result passes that result to the form at
 * the top of the parent chain.
 */
#include "Button.h"

#include "Bitmap.h"
#include "Color.h"
#include "Exception.h"
#include "Form.h"
#include "Screen.h"

namespace fw {

namespace {

// An icon of bitmap's pixels whose mask leaves out those of the colour key.
HICON MaskedIcon(TBitmap& bitmap, COLORREF key) {
    const int w = bitmap.Width(), h = bitmap.Height();
    // Handle() takes the picture out of the bitmap's canvas DC, so that it can be selected into
    // sourceDC below.
    HBITMAP source = bitmap.Handle();
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateCompatibleBitmap(screen, w, h);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC sourceDC = CreateCompatibleDC(screen);
    HDC colorDC = CreateCompatibleDC(screen);
    HDC maskDC = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HICON icon = nullptr;
    // If any object failed to be made, no icon is built and null is returned; SetMaskedGlyph turns
    // that into an exception.
    if (color && mask && sourceDC && colorDC && maskDC) {
        HGDIOBJ oldSource = SelectObject(sourceDC, source);
        HGDIOBJ oldColor = SelectObject(colorDC, color);
        HGDIOBJ oldMask = SelectObject(maskDC, mask);
        // Mask 1 keeps what lies below, colour 0 adds nothing to it.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const COLORREF pixel = GetPixel(sourceDC, x, y);
                const bool clear = pixel == key;
                SetPixel(maskDC, x, y, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
                SetPixel(colorDC, x, y, clear ? RGB(0, 0, 0) : pixel);
            }
        SelectObject(sourceDC, oldSource);
        SelectObject(colorDC, oldColor);
        SelectObject(maskDC, oldMask);
        // The icon holds copies of its own, so the mask and colour bitmaps are deleted below
        // whether or not it was made.
        ICONINFO info{TRUE, 0, 0, mask, color};
        icon = CreateIconIndirect(&info);
    }
    if (sourceDC)
        DeleteDC(sourceDC);
    if (colorDC)
        DeleteDC(colorDC);
    if (maskDC)
        DeleteDC(maskDC);
    if (color)
        DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    return icon;
}

} // namespace

TButton::TButton(TComponent* owner) : TControl(owner) {
    width = ScaleX(75);
    height = ScaleY(25);
    SetTabStop(true);
}

TButton::~TButton() {
    if (maskedGlyph)
        DestroyIcon(maskedGlyph);
}

void TButton::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
    params.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // The masked icon wins over a plain glyph; the setters keep at most one of the two set.
    if (maskedGlyph)
        params.Style |= BS_ICON;
    else if (glyph)
        params.Style |= BS_BITMAP;
}

void TButton::InitializeWnd() {
    if (maskedGlyph)
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(maskedGlyph));
    else if (glyph)
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(glyph->Handle()));
}

void TButton::SetDefault(bool value) {
    isDefault = value;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetGlyph(TBitmap* bitmap) {
    // Clears BS_ICON on the window and destroys the old icon before the bitmap takes over.
    if (maskedGlyph)
        SetMaskedGlyph(nullptr, clNone);
    glyph = bitmap;
    if (HandleAllocated()) {
        SetWindowStyle(BS_BITMAP, bitmap != nullptr);
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(bitmap ? bitmap->Handle() : nullptr));
    }
}

void TButton::SetMaskedGlyph(TBitmap* bitmap, TColor transparent) {
    HICON icon = bitmap ? MaskedIcon(*bitmap, ColorToRGB(transparent)) : nullptr;
    // The throw comes before anything changes, so the old glyph stays in place.
    if (bitmap && !icon)
        throw Exception("TButton::SetMaskedGlyph() - CreateIconIndirect() failed");
    glyph = nullptr;
    if (HandleAllocated()) {
        SetWindowStyle(BS_BITMAP, false);
        SetWindowStyle(BS_ICON, icon != nullptr);
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    }
    // The old icon is destroyed only after the window has been given the new one, so the button
    // never holds a destroyed icon.
    if (maskedGlyph)
        DestroyIcon(maskedGlyph);
    maskedGlyph = icon;
}

void TButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED)
        Click();
}

void TButton::Click() {
    TControl::Click();
    // mrNone marks an ordinary button: it only runs its click handler.
    if (modalResult == mrNone)
        return;
    TControl* top = this;
    // Walks to the outermost parent; a button on a panel on a form still reaches the form.
    while (top->Parent())
        top = top->Parent();
    if (auto* form = dynamic_cast<TForm*>(top))
        form->SetModalResult(modalResult);
}

} // namespace fw
