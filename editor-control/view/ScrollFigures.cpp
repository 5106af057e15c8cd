/*
 * Turns the engine's view figures into scroll bar ranges, and a scroll bar request into a target
 * position. The ranges run past the content so the end can scroll into view.
 */
#include "ScrollFigures.h"

#include "base/WinApi.h"

namespace Inkwell {

int HorzScrollExtent(int widestWidth, int viewWidth) {
    // For a widest width of 200 and a view of 81, the extent is 200 + 41 = 241, so max is 240.
    return widestWidth + (viewWidth - viewWidth / 2);
}

int VertScrollExtent(int lineCount, int viewHeight) {
    // For 1000 lines and a height of 30, the extent is 1029 and max is 1028. Position 999 then
    // puts the last line at the top.
    return lineCount + viewHeight - 1;
}

namespace {

SScrollBarFigures Figures(int extent, int page, int pos) {
    SScrollBarFigures f;
    f.max = extent - 1;
    f.page = page;
    f.pos = pos;
    return f;
}

} // namespace

SScrollBarFigures HorzScrollFigures(int widestWidth, int viewWidth, int viewX) {
    return Figures(HorzScrollExtent(widestWidth, viewWidth), viewWidth, viewX);
}

SScrollBarFigures VertScrollFigures(int lineCount, int viewHeight, int viewY) {
    return Figures(VertScrollExtent(lineCount, viewHeight), viewHeight, viewY);
}

SScrollRequest ScrollRequestPosition(int request, int position, int page, int trackPos) {
    SScrollRequest r;
    // Line steps are unclamped; page and thumb requests ask for clamping. Any other request leaves
    // act false.
    switch (request) {
    case SB_LINEUP:
        r.act = true;
        r.position = position - 1;
        break;
    case SB_LINEDOWN:
        r.act = true;
        r.position = position + 1;
        break;
    case SB_PAGEUP:
        r.act = true;
        r.position = position - page;
        r.clamp = true;
        break;
    case SB_PAGEDOWN:
        r.act = true;
        r.position = position + page;
        r.clamp = true;
        break;
    case SB_THUMBTRACK:
        r.act = true;
        r.position = trackPos;
        r.clamp = true;
        break;
    default:
        break;
    }
    return r;
}

} // namespace Inkwell
