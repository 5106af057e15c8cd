// How much room a text really takes when it is drawn. Some font renderers
// (Wine's, with a font standing in for one the system lacks) draw the glyphs
// of a long line a few pixels past the advance widths that DrawText and
// GetTextExtentPoint report, so a window cut to the measured width loses its
// last letters. The size here covers both: the measured box and every pixel
// the text actually paints.
#pragma once

#include "FrameworkApi.h"
#include "base/WinApi.h"

#include <string>

namespace fw {

// The size of text drawn with font under the DrawText flags (DT_SINGLELINE
// or DT_WORDBREAK with DT_NOPREFIX and the like; DT_CALCRECT is added), laid
// out in wrapWidth pixels when DT_WORDBREAK is set: the measured size, grown
// to the right and bottom edge of the painted pixels where they reach
// further. An empty text has the font's line height and no width.
FW_API SIZE DrawnTextSize(HFONT font, const std::wstring& text, UINT flags, int wrapWidth = 0);

} // namespace fw
