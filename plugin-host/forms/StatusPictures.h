// The five small pictures of the plug-in manager's status column and the
// two arrows of the menu dialog's move buttons, drawn in code.
#pragma once

#include "base/WinApi.h"

namespace fw {
class TBitmap;
class TImageList;
} // namespace fw

// Pictures 0 invalid, 1 disabled, 2 enabled, 3 enabled and deprecated,
// 4 a version that is not installed here.
void AddStatusPictures(fw::TImageList* list);
// Sizes `bitmap` to 16 x 16 and draws an arrow on the button face colour,
// pointing up or down.
void DrawArrow(fw::TBitmap& bitmap, bool up);
