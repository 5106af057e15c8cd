// The window procedure of JInkwell: window messages become controller calls,
// and after every message that the control handles itself (not the dialog
// code query, and not a message it ignores or leaves to the base) the scroll
// bars follow the view.
#include "JInkwell.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CCharRouter.h"
#include "editor-control/view/CClickTracker.h"
#include "editor-control/view/CINKControl.h"
#include "editor-control/view/CWheelAccumulator.h"
#include "editor-control/view/IInputEnvironment.h"
#include "editor-control/view/ScrollFigures.h"
#include "framework/Exception.h"

namespace {

// GetKeyState makes its result negative while the key is down, as of the message now being handled
// rather than the live keyboard.
bool KeyHeld(int key) {
    return GetKeyState(key) < 0;
}

// Keys carry Shift and Ctrl from the keyboard state.
fw::TShiftState KeyShiftState() {
    // Alt is left out, so KeyDown only ever sees Shift and Ctrl.
    fw::TShiftState s = 0;
    if (KeyHeld(VK_SHIFT))
        s |= fw::ssShift;
    if (KeyHeld(VK_CONTROL))
        s |= fw::ssCtrl;
    return s;
}

// The mouse carries Shift, Ctrl and the three buttons from its key flags.
fw::TShiftState MouseKeyState(WPARAM flags) {
    fw::TShiftState s = 0;
    if (flags & MK_SHIFT)
        s |= fw::ssShift;
    if (flags & MK_CONTROL)
        s |= fw::ssCtrl;
    if (flags & MK_LBUTTON)
        s |= fw::ssLeft;
    if (flags & MK_RBUTTON)
        s |= fw::ssRight;
    if (flags & MK_MBUTTON)
        s |= fw::ssMiddle;
    return s;
}

// Buttons carry unsigned 16-bit coordinates, moves signed ones.
int UnsignedX(LPARAM l) {
    return static_cast<int>(LOWORD(l));
}
int UnsignedY(LPARAM l) {
    return static_cast<int>(HIWORD(l));
}
// Moves can carry negative coordinates while the mouse is captured. A move 5 pixels left of the
// window arrives as 0xFFFB: SignedX gives -5, where UnsignedX would give 65531.
int SignedX(LPARAM l) {
    return static_cast<int>(static_cast<short>(LOWORD(l)));
}
int SignedY(LPARAM l) {
    return static_cast<int>(static_cast<short>(HIWORD(l)));
}

// This is the WM_GETDLGCODE answer, so a dialog or form leaves arrows, Tab, Enter and every
// character to the control instead of using them to move the focus.
constexpr LRESULT WantAllKeys = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;

} // namespace

void JInkwell::WndProc(fw::TMessage& message) {
    // The base creates the window first, so it exists when Initialise runs. WM_CREATE never
    // reaches HandleMessage, so no bar refresh follows it here.
    if (message.Msg == WM_CREATE) {
        fw::TCustomControl::WndProc(message);
        Initialise();
        return;
    }
    // Until the controller has been initialised (or once it is gone) the
    // window behaves as a plain custom control.
    if (!controller || !controller->IsInitialised()) {
        fw::TCustomControl::WndProc(message);
        return;
    }
    // The bars are refreshed only when the handler answers true, so WM_GETDLGCODE, ignored input
    // and base-only messages leave them alone.
    if (HandleMessage(message))
        UpdateWindowState();
}

bool JInkwell::HandleMessage(fw::TMessage& m) {
    switch (m.Msg) {
    // The base runs first. The controller then gets the new client width (low word) and height
    // (high word). Afterwards, moves with a button held are dropped until the next left press or
    // release.
    case WM_SIZE:
        fw::TCustomControl::WndProc(m);
        controller->Resize(static_cast<int>(LOWORD(m.LParam)), static_cast<int>(HIWORD(m.LParam)));
        suppressHeldMoves = true;
        m.Result = 0;
        return true;
    case WM_SETFOCUS:
        // INKEnter and INKExit throw on a repeated focus change, so each must follow the base's
        // matching message exactly once.
        fw::TCustomControl::WndProc(m);
        INKEnter();
        m.Result = 0;
        return true;
    case WM_KILLFOCUS:
        fw::TCustomControl::WndProc(m);
        INKExit();
        m.Result = 0;
        return true;
    case WM_GETDLGCODE:
        // This answers false, so a dialog's query never refreshes the bars.
        m.Result = WantAllKeys;
        return false;
    case WM_MOUSEACTIVATE:
        // Taking the focus here runs INKEnter through WM_SETFOCUS before the button message
        // arrives.
        if (!hasFocus && CanFocus())
            SetFocus();
        m.Result = MA_ACTIVATE;
        return true;
    case WM_HSCROLL:
        return HandleScroll(m, false);
    case WM_VSCROLL:
        return HandleScroll(m, true);
    case WM_KEYDOWN:
        // The key is recorded before the drag check, so HandleChar's afterEnter also sees Return
        // pressed during a drag.
        lastKeyDown = static_cast<int>(m.WParam);
        // Keys pressed during a drag are ignored.
        if (KeyHeld(VK_LBUTTON))
            return false;
        controller->KeyDown(static_cast<int>(m.WParam), KeyShiftState());
        m.Result = 0;
        return true;
    case WM_CHAR:
        return HandleChar(m, false);
    case WM_SYSCHAR:
        return HandleChar(m, true);
    case WM_LBUTTONDOWN:
        return HandleLeftButtonDown(m);
    case WM_LBUTTONUP:
        // A release ends the suppression that a resize or a gain of focus set.
        suppressHeldMoves = false;
        controller->MouseUp(fw::mbLeft, UnsignedX(m.LParam), UnsignedY(m.LParam));
        m.Result = 0;
        return true;
    case WM_LBUTTONDBLCLK:
        // The tracker learns the double click's time, so its Press can treat a quick third press
        // as a triple click.
        clicks->DoubleClick(Environment().TickCount());
        controller->DoubleClick(fw::mbLeft, UnsignedX(m.LParam), UnsignedY(m.LParam));
        m.Result = 0;
        return true;
    case WM_MOUSEMOVE:
        return HandleMouseMove(m);
    case WM_MOUSEWHEEL:
        return HandleWheel(m);
    case WM_CAPTURECHANGED:
        // Another window took the mouse: a drag ends as a release would.
        if (reinterpret_cast<HWND>(m.LParam) != Handle())
            controller->CaptureLost();
        m.Result = 0;
        return true;
    case WM_TIMER:
        // WParam is the timer id, which reaches the controller unchanged.
        controller->Timer(static_cast<unsigned int>(m.WParam));
        m.Result = 0;
        return true;
    case WM_USER:
        // A search worker is done; the search ignores a worker it does not know.
        controller->SearchDone(reinterpret_cast<Inkwell::CSearchWorkerThread*>(m.WParam));
        return true;
    default:
        // Unlisted messages get only the base's handling and no bar refresh.
        fw::TCustomControl::WndProc(m);
        return false;
    }
}

// The character and a snapshot of the keyboard are handed to CCharRouter, which picks one of four
// outcomes. The character can go to the base with no refresh, run as a command with its own
// modifiers and code, or be typed with a repeat count. Any other outcome is swallowed.
bool JInkwell::HandleChar(fw::TMessage& m, bool system) {
    Inkwell::SCharInput in;
    in.system = system;
    in.unit = static_cast<unsigned>(m.WParam);
    // The repeat count is the low word of LParam; WM_SYSCHAR implies Alt even when VK_MENU reads
    // as up.
    in.repeat = static_cast<int>(m.LParam & 0xFFFF);
    in.shift = KeyHeld(VK_SHIFT);
    in.ctrl = KeyHeld(VK_CONTROL);
    in.alt = system || KeyHeld(VK_MENU);
    in.leftButton = KeyHeld(VK_LBUTTON);
    in.afterEnter = lastKeyDown == VK_RETURN;
    const Inkwell::SCharRouting r = charRouter->Route(in);
    switch (r.action) {
    case Inkwell::ECharAction::PassToDefault:
        fw::TCustomControl::WndProc(m);
        return false;
    case Inkwell::ECharAction::Command:
        controller->CharCommand(r.modifiers, r.code);
        m.Result = 0;
        return true;
    case Inkwell::ECharAction::Type:
        // A Type routing with a repeat of 0 is still consumed; nothing is typed.
        if (r.repeat > 0)
            controller->Char(r.code, r.shift, r.repeat);
        m.Result = 0;
        return true;
    default:
        m.Result = 0;
        return false;
    }
}

bool JInkwell::HandleLeftButtonDown(fw::TMessage& m) {
    const int x = UnsignedX(m.LParam), y = UnsignedY(m.LParam);
    // A click gives the control the focus (gaining it runs INKEnter).
    if (!hasFocus && CanFocus())
        SetFocus();
    Inkwell::IInputEnvironment& env = Environment();
    // Press answers true for a third press that falls within the environment's double-click time
    // and area. Otherwise the press is an ordinary MouseDown.
    if (clicks->Press(x, y, env.TickCount(), env.DoubleClickTime(), env.DoubleClickWidth(),
                      env.DoubleClickHeight())) {
        controller->TripleClick(fw::mbLeft, x, y);
    } else {
        suppressHeldMoves = false;
        // A new press lifts the suppression so its own drag moves reach the controller. Only Shift
        // and Ctrl pass on; the button flags are masked off.
        controller->MouseDown(fw::mbLeft, MouseKeyState(m.WParam) & (fw::ssShift | fw::ssCtrl), x,
                              y);
    }
    m.Result = 0;
    return true;
}

bool JInkwell::HandleMouseMove(fw::TMessage& m) {
    // Without the focus, moves go to the base and are never sent to the controller.
    if (!hasFocus) {
        fw::TCustomControl::WndProc(m);
        return false;
    }
    const fw::TShiftState shift = MouseKeyState(m.WParam);
    // After a resize or a gain of focus, moves with the left or right button held are dropped
    // until the next left press or release.
    if (suppressHeldMoves && (shift & (fw::ssLeft | fw::ssRight))) {
        m.Result = 0;
        return false;
    }
    controller->MouseMove(shift, SignedX(m.LParam), SignedY(m.LParam));
    m.Result = 0;
    return true;
}

bool JInkwell::HandleWheel(fw::TMessage& m) {
    const int delta = static_cast<short>(HIWORD(m.WParam));
    // Partial wheel deltas that do not yet make a whole notch give 0, and nothing scrolls. INKExit
    // drops the remainder.
    const int notches = wheel->Add(delta);
    if (notches == 0)
        return false;
    UINT lines = Environment().WheelScrollLines();
    int perNotch;
    if (lines == WHEEL_PAGESCROLL) {
        // "One screen per notch": the view's height.
        perNotch = controller->GetTextEditor()->GetViewHeight();
        if (perNotch < 1)
            perNotch = 1;
    } else {
        // WHEEL_PAGESCROLL is UINT_MAX and is handled above; any other large setting is capped at
        // 0x7FFF lines per notch.
        perNotch = lines > 0x7FFF ? 0x7FFF : static_cast<int>(lines);
    }
    // The mouse key flags are the low word of WParam.
    controller->MouseWheel(notches, perNotch, MouseKeyState(LOWORD(m.WParam)));
    return true;
}

bool JInkwell::HandleScroll(fw::TMessage& m, bool vertical) {
    Inkwell::CTextEditor* editor = controller->GetTextEditor();
    const int request = static_cast<int>(LOWORD(m.WParam));
    // trackPos stays 0 for requests other than SB_THUMBTRACK, which do not use it.
    int trackPos = 0;
    if (request == SB_THUMBTRACK) {
        // The 32-bit tracking position: the message's 16 bits end at 65535.
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(Handle(), vertical ? SB_VERT : SB_HORZ, &si))
            trackPos = si.nTrackPos;
        else
            trackPos = static_cast<int>(HIWORD(m.WParam));
    }
    // Page requests move by the view size: with viewY 100 and height 30, SB_PAGEDOWN asks for 130.
    // Only HorzScroll receives the clamp flag.
    const Inkwell::SScrollRequest r =
        vertical ? Inkwell::ScrollRequestPosition(request, editor->GetViewY(),
                                                  editor->GetViewHeight(), trackPos)
                 : Inkwell::ScrollRequestPosition(request, editor->GetViewX(),
                                                  editor->GetViewWidth(), trackPos);
    if (r.act) {
        if (vertical)
            controller->VertScroll(r.position);
        else
            controller->HorzScroll(r.position, r.clamp);
    }
    // This answers true even when nothing acted (for example SB_ENDSCROLL), so every scroll
    // message refreshes the bars.
    m.Result = 0;
    return true;
}

void JInkwell::INKEnter() {
    if (hasFocus)
        throw fw::Exception("JInkwell::INKEnter() - Already has focus");
    // Pending clicks are cleared, so a press from before the focus change cannot combine into a
    // double or triple click. Held moves stay dropped until the next press or release.
    hasFocus = true;
    suppressHeldMoves = true;
    clicks->ClearPending();
    charRouter->Reset();
    controller->FocusGained();
}

void JInkwell::INKExit() {
    if (!hasFocus)
        throw fw::Exception("JInkwell::INKExit() - Does not have focus");
    // Resetting the wheel drops any partial notch, so a later wheel event starts from zero.
    hasFocus = false;
    charRouter->Reset();
    wheel->Reset();
    controller->FocusLost();
}

// --- Scroll bars --------------------------------------------------------------------------

void JInkwell::UpdateWindowState() {
    // This is skipped until the controller is initialised and the window exists.
    if (!controller || !controller->IsInitialised() || !HandleAllocated())
        return;
    Inkwell::CTextEditor* editor = controller->GetTextEditor();
    // The horizontal bar follows the widest line's width and the vertical bar follows the line
    // count.
    SetScrollBar(SB_HORZ, Inkwell::HorzScrollFigures(editor->GetWidestWidth(),
                                                     editor->GetViewWidth(), editor->GetViewX()));
    SetScrollBar(SB_VERT, Inkwell::VertScrollFigures(controller->GetText()->GetLineCount(),
                                                     editor->GetViewHeight(), editor->GetViewY()));
    // barsShown is set only after both bars were set once, so the first update writes both even if
    // their figures equal the stored defaults.
    barsShown = true;
}

// The bars are set only when their figures change: every handled message
// refreshes them, and setting a bar redraws it.
void JInkwell::SetScrollBar(int bar, const Inkwell::SScrollBarFigures& figures) {
    Inkwell::SScrollBarFigures& shown = shownBars[bar == SB_VERT ? 1 : 0];
    if (barsShown && shown == figures)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // SIF_DISABLENOSCROLL shows a disabled bar, rather than hiding it, when the page covers the
    // whole range.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = figures.min;
    si.nMax = figures.max;
    // nPage is unsigned, so a negative page becomes 0.
    si.nPage = figures.page < 0 ? 0u : static_cast<UINT>(figures.page);
    si.nPos = figures.pos;
    SetScrollInfo(Handle(), bar, &si, TRUE);
    shown = figures;
}
