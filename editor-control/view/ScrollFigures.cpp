#include "ScrollFigures.h"

#include "base/WinApi.h"

namespace Inkwell {

int HorzScrollExtent(int widestWidth, int viewWidth) {
    return widestWidth + (viewWidth - viewWidth / 2);
}

int VertScrollExtent(int lineCount, int viewHeight) {
    return lineCount + viewHeight - 1;
}

SScrollBarFigures HorzScrollFigures(int widestWidth, int viewWidth, int viewX) {
    SScrollBarFigures f;
    f.max = HorzScrollExtent(widestWidth, viewWidth) - 1;
    f.page = viewWidth;
    f.pos = viewX;
    return f;
}

SScrollBarFigures VertScrollFigures(int lineCount, int viewHeight, int viewY) {
    SScrollBarFigures f;
    f.max = VertScrollExtent(lineCount, viewHeight) - 1;
    f.page = viewHeight;
    f.pos = viewY;
    return f;
}

SScrollRequest ScrollRequestPosition(int request, int position, int page, int trackPos) {
    SScrollRequest r;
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
