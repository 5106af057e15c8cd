/*
 * Wraps a system image list of 24-bit, masked pictures: it is made at the chosen size when the
 * component is constructed and destroyed with it. Bitmaps go through AddCopy, which blits the
 * bitmap's canvas into a fresh screen-compatible bitmap, hands that copy to the list and then
 * deletes it. Icons go straight in. Each add answers the index the list reports and throws an
 * Exception when the list refuses.
 */
#include "ImageList.h"

#include "CommonControls.h"
#include "Bitmap.h"
#include "Exception.h"

namespace fw {

TImageList::TImageList(TComponent* owner, int imageWidth, int imageHeight)
    : TComponent(owner), imageWidth(imageWidth), imageHeight(imageHeight) {
    InitCommonControlClasses(ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES);
    // The list starts with room for 4 pictures and grows by 4 at a time. ILC_MASK is what lets
    // AddMasked and AddIcon keep their transparent parts.
    list = ImageList_Create(imageWidth, imageHeight, ILC_COLOR24 | ILC_MASK, 4, 4);
    if (!list)
        throw Exception("TImageList::TImageList() - ImageList_Create() failed");
}

TImageList::~TImageList() {
    ImageList_Destroy(list);
}

int TImageList::Count() const {
    return ImageList_GetImageCount(list);
}

int TImageList::Add(TBitmap* image) {
    return AddCopy(image, false, clNone);
}

int TImageList::AddMasked(TBitmap* image, TColor maskColor) {
    return AddCopy(image, true, maskColor);
}

int TImageList::AddCopy(TBitmap* image, bool masked, TColor maskColor) {
    if (!image || image->Width() <= 0 || image->Height() <= 0)
        throw Exception("TImageList::Add() - Empty picture");
    // The bitmap stays selected into its own canvas; the image list reads a
    // copy that is selected nowhere.
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, image->Width(), image->Height());
    // The screen DC is only needed to give the copy the display's colour format, so it is released
    // at once.
    ReleaseDC(nullptr, screen);
    if (!copy)
        throw Exception("TImageList::Add() - CreateCompatibleBitmap() failed");
    HDC copyDC = CreateCompatibleDC(nullptr);
    HGDIOBJ original = SelectObject(copyDC, copy);
    BitBlt(copyDC, 0, 0, image->Width(), image->Height(), image->Canvas()->Handle(), 0, 0, SRCCOPY);
    SelectObject(copyDC, original);
    DeleteDC(copyDC);
    int index = masked ? ImageList_AddMasked(list, copy, ColorToRGB(maskColor))
                       : ImageList_Add(list, copy, nullptr);
    // The image list keeps its own copy of the pixels, so the temporary bitmap is deleted whether
    // or not the add succeeded.
    DeleteObject(copy);
    if (index < 0)
        throw Exception("TImageList::Add() - ImageList_Add() failed");
    return index;
}

int TImageList::AddIcon(HICON icon) {
    if (!icon)
        throw Exception("TImageList::AddIcon() - No icon");
    // Index -1 makes ImageList_ReplaceIcon append a new picture instead of replacing one.
    int index = ImageList_ReplaceIcon(list, -1, icon);
    if (index < 0)
        throw Exception("TImageList::AddIcon() - ImageList_ReplaceIcon() failed");
    return index;
}

void TImageList::Clear() {
    ImageList_RemoveAll(list);
}

} // namespace fw
