/*
 * Scrolls the box by moving its children: position is how far the content is scrolled up, and
 * ScrollTo shifts every child by the change. UpdateRange rebuilds the bar from the lowest visible
 * child after a resize or a child's move. The scrolling flag stops the SetBounds calls made by
 * ScrollTo from re-entering UpdateRange.
 */
#include "ScrollBox.h"

#include "Screen.h"

#include <algorithm>

namespace fw {

TScrollBox::TScrollBox(TComponent* owner) : TCustomControl(owner) {
    width = ScaleX(185);
    height = ScaleY(41);
    SetControlStyle(0);
}

void TScrollBox::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ClassName = L"TScrollBox";
    params.Style |= WS_VSCROLL;
    params.ExStyle |= WS_EX_CLIENTEDGE | WS_EX_CONTROLPARENT;
}

int TScrollBox::ContentHeight() const {
    int bottom = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Control(i);
        if (c->Visible())
            bottom = std::max(bottom, c->Top() + c->Height() + position);
    }
    return bottom;
}

void TScrollBox::UpdateRange() {
    if (!HandleAllocated() || scrolling || Destroying())
        return;
    int content = ContentHeight();
    int page = ClientHeight();
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // No SIF_DISABLENOSCROLL: the bar shows only while the children reach
    // below the box (a disabled bar is two arrows and no track).
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // nMax is inclusive, so 300 pixels of content give a range of 0..299. With a page of 300 or
    // more the bar hides.
    si.nMax = std::max(content - 1, 0);
    si.nPage = static_cast<UINT>(std::max(page, 0));
    si.nPos = position;
    SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
    int limit = std::max(content - page, 0);
    // After the box grows, the old position can leave empty space below the content; clamping
    // scrolls back to fill it.
    if (position > limit)
        ScrollTo(limit);
}

void TScrollBox::ScrollTo(int value) {
    int limit = std::max(ContentHeight() - ClientHeight(), 0);
    value = std::max(0, std::min(value, limit));
    // dy is positive when scrolling back toward 0, which moves the children down.
    int dy = position - value;
    if (dy == 0)
        return;
    scrolling = true;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Control(i);
        c->SetBounds(c->Left(), c->Top() + dy, c->Width(), c->Height());
    }
    position = value;
    scrolling = false;
    if (HandleAllocated()) {
        SetScrollPos(Handle(), SB_VERT, position, TRUE);
        InvalidateRect(Handle(), nullptr, TRUE);
    }
}

void TScrollBox::Resized() {
    TCustomControl::Resized();
    UpdateRange();
}

void TScrollBox::ChildBoundsChanged(TControl*) {
    UpdateRange();
}

void TScrollBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_VSCROLL: {
        int line = ScaleY(16);
        // A page is the client height less one line, but never less than one line.
        int page = std::max(ClientHeight() - line, line);
        int target = position;
        switch (LOWORD(message.WParam)) {
        case SB_LINEUP:
            target -= line;
            break;
        case SB_LINEDOWN:
            target += line;
            break;
        case SB_PAGEUP:
            target -= page;
            break;
        case SB_PAGEDOWN:
            target += page;
            break;
        case SB_TOP:
            target = 0;
            break;
        case SB_BOTTOM:
            // ContentHeight is past the limit; ScrollTo clamps it to the bottom.
            target = ContentHeight();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_TRACKPOS;
            GetScrollInfo(Handle(), SB_VERT, &si);
            target = si.nTrackPos;
            break;
        }
        default:
            break;
        }
        ScrollTo(target);
        message.Result = 0;
        return;
    }
    case WM_MOUSEWHEEL: {
        int delta = GET_WHEEL_DELTA_WPARAM(message.WParam);
        // Each wheel notch of WHEEL_DELTA scrolls three lines, and a positive delta scrolls up.
        ScrollTo(position - delta * ScaleY(16) * 3 / WHEEL_DELTA);
        message.Result = 0;
        return;
    }
    default:
        TCustomControl::Dispatch(message);
    }
}

} // namespace fw
