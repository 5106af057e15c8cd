// TImageList: small pictures of one size (16 x 16 unless chosen otherwise),
// held in a system image list that list views and tree views draw from.
// Pictures come from bitmaps, with or without a colour that stays
// transparent, or from icons. A bitmap wider than the list's width gives one
// picture per width; Add answers the index of the first.
//
// The views only borrow the list: it must outlive every view that shows it.
#pragma once

#include "Color.h"
#include "Component.h"
#include "base/WinApi.h"

#include <commctrl.h>

namespace fw {

class TBitmap;

class FW_API TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner, int imageWidth = 16, int imageHeight = 16);
    ~TImageList() override;

    int Width() const { return imageWidth; }
    int Height() const { return imageHeight; }
    int Count() const;

    // The bitmap's colours as they are.
    int Add(TBitmap* image);
    // Every pixel of maskColor becomes transparent.
    int AddMasked(TBitmap* image, TColor maskColor);
    // Scaled to the list's size when the icon is larger.
    int AddIcon(HICON icon);
    void Clear();

    HIMAGELIST Handle() const { return list; }

private:
    int AddCopy(TBitmap* image, bool masked, TColor maskColor);

    int imageWidth;
    int imageHeight;
    HIMAGELIST list = nullptr;
};

} // namespace fw
