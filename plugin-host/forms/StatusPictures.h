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
// A 16 x 16 arrow on the button face colour, pointing up or down, as a
// bitmap that no device context holds (a button can draw only such a one).
// The caller deletes it with DeleteObject.
HBITMAP NewArrowBitmap(bool up);
