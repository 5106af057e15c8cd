// The arithmetic of the control's scroll bars, apart from the window:
// - the figures a bar shows (range, page, position) for the editor's view;
// - the new position that a scroll request asks for.
//
// Horizontally the view can be scrolled until the end of the widest line
// stands in the middle of the view: extent = widest + (width - width / 2).
// Vertically the last line can be scrolled to the top of the view.
#pragma once

namespace Inkwell {

struct SScrollBarFigures {
    int min = 0;
    int max = 0;
    int page = 0;
    int pos = 0;

    bool operator==(const SScrollBarFigures& o) const {
        return min == o.min && max == o.max && page == o.page && pos == o.pos;
    }
    bool operator!=(const SScrollBarFigures& o) const { return !(*this == o); }
};

// Horizontal scroll extent in cells.
int HorzScrollExtent(int widestWidth, int viewWidth);
// Vertical scroll extent in lines: line count + view height - 1.
int VertScrollExtent(int lineCount, int viewHeight);

SScrollBarFigures HorzScrollFigures(int widestWidth, int viewWidth, int viewX);
SScrollBarFigures VertScrollFigures(int lineCount, int viewHeight, int viewY);

struct SScrollRequest {
    bool act = false;   // false: the request moves nothing
    int position = 0;   // the unclamped new position
    bool clamp = false; // horizontal: clamp to the extent (page and thumb requests)
};

// request is a WM_HSCROLL/WM_VSCROLL code (SB_LINEUP ...); position the view
// column or line, page the view width or height, trackPos the bar's 32-bit
// tracking position.
SScrollRequest ScrollRequestPosition(int request, int position, int page, int trackPos);

} // namespace Inkwell
