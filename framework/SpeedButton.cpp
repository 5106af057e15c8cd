/*
 * Turns mouse messages into the pressed and hot flags that Paint draws, and into Click. A left
 * press lets the base class handle it and marks the button pressed. While the mouse is captured,
 * moves keep the button pressed only while the pointer is inside. The release fires Click only if
 * the button was pressed and the pointer is still inside. TrackMouseEvent supplies the
 * WM_MOUSELEAVE that clears the hot edge, and SetState repaints only on a real change.
 */
#include "SpeedButton.h"

#include "Canvas.h"

#include <windowsx.h>

namespace fw {

TSpeedButton::TSpeedButton(TComponent* owner) : TCustomControl(owner) {
    SetTabStop(false);
}

// point is in client coordinates. GET_X_LPARAM keeps the sign, so a captured drag to the left of
// or above the button gives a negative value and counts as outside.
bool TSpeedButton::Inside(LPARAM point) {
    const int x = GET_X_LPARAM(point);
    const int y = GET_Y_LPARAM(point);
    return x >= 0 && y >= 0 && x < Width() && y < Height();
}

// A stream of WM_MOUSEMOVE inside the button changes neither flag, so it costs no repaint.
void TSpeedButton::SetState(bool newPressed, bool newHot) {
    if (newPressed == pressed && newHot == hot)
        return;
    pressed = newPressed;
    hot = newHot;
    Invalidate();
}

void TSpeedButton::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_MOUSEACTIVATE:
        // Clicking the button does not move the focus into it.
        message.Result = MA_NOACTIVATE;
        // When the button's top-level window is not in the foreground, the click activates it as
        // usual; only a click in the foreground window leaves activation where it is.
        if (Parent() && GetForegroundWindow() != GetAncestor(Handle(), GA_ROOT))
            message.Result = MA_ACTIVATE;
        return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        TCustomControl::WndProc(message); // captures the mouse
        SetState(true, true);
        return;
    case WM_MOUSEMOVE: {
        // TME_LEAVE sends one WM_MOUSELEAVE and then ends, so tracking is asked for again on the
        // first move after each leave.
        if (!tracking) {
            TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, Handle(), 0};
            tracking = TrackMouseEvent(&track) != 0;
        }
        const bool inside = Inside(message.LParam);
        // Pressed also needs the capture: a pointer that enters without a press in progress shows
        // only the hot edge.
        SetState(GetCapture() == Handle() && inside, inside);
        TCustomControl::WndProc(message);
        return;
    }
    case WM_MOUSELEAVE:
        tracking = false;
        // While the mouse is captured, leaving changes nothing here; the next WM_MOUSEMOVE keeps
        // the state in step.
        if (GetCapture() != Handle())
            SetState(false, false);
        return;
    case WM_LBUTTONUP: {
        // Whether this release is a click is decided before the base call, because that call
        // releases the mouse and WM_CAPTURECHANGED then clears pressed.
        const bool click = pressed && Inside(message.LParam);
        TCustomControl::WndProc(message); // releases the mouse
        SetState(false, Inside(message.LParam));
        if (click)
            Click();
        return;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window cancels a press without a click; hot is kept as it
        // was.
        SetState(false, hot);
        break;
    default:
        break;
    }
    TCustomControl::WndProc(message);
}

void TSpeedButton::Paint() {
    TCanvas& canvas = *Canvas();
    TRect rect = ClientRect();
    canvas.Brush().SetColor(BackgroundColor());
    canvas.FillRect(rect);
    RECT edge = {rect.Left, rect.Top, rect.Right, rect.Bottom};
    if (pressed)
        DrawEdge(canvas.Handle(), &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (hot)
        DrawEdge(canvas.Handle(), &edge, BDR_RAISEDINNER, BF_RECT);
    if (OnDrawGlyph) {
        // While pressed the glyph shifts one pixel right and down: a 20x20 button gives the inner
        // rectangle (2,2)-(18,18), or (3,3)-(19,19) while pressed.
        const int shift = pressed ? 1 : 0;
        TRect inner(rect.Left + 2 + shift, rect.Top + 2 + shift, rect.Right - 2 + shift,
                    rect.Bottom - 2 + shift);
        OnDrawGlyph(canvas, inner);
    }
}

} // namespace fw
