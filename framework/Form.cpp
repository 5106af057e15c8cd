/*
 * Turns a form's border style, icons and owner into window styles, keeps a main menu attached
 * without changing the client size, and places the form on its first show. Closing passes through
 * CloseQuery and OnClose, and a modal form reuses the same path from inside its own message loop.
 * The focused child is kept as a window handle in activeControl, saved on deactivation and given
 * back on activation. PreProcessKey, fed by the message loop, turns Tab, Enter, Esc, Alt+letter
 * and the controls' own form keys into actions before the keys reach the focused control.
 */
#include "Form.h"

#include "Application.h"
#include "Button.h"
#include "Exception.h"
#include "FocusReturn.h"
#include "MainMenu.h"
#include "Screen.h"

#include <algorithm>
#include <cwctype>
#include <functional>

namespace fw {

namespace {

// Only the first single '&' counts; "&&" is a literal ampersand, and a trailing '&' is never read.
// "Save &As" matches 'a' or 'A'; "R&&D" matches nothing. Each byte is treated as one character.
bool HasMnemonic(const std::string& caption, wchar_t key) {
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(caption[i + 1]);
        return std::towupper(static_cast<wint_t>(c)) == std::towupper(static_cast<wint_t>(key));
    }
    return false;
}

// Depth first over the descendants; stops when visit answers true.
bool VisitControls(TControl* parent, const std::function<bool(TControl*)>& visit) {
    // Pre-order: a child is visited before its own children, so the first match in tab-nesting
    // order wins.
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Control(i);
        if (visit(c) || VisitControls(c, visit))
            return true;
    }
    return false;
}

} // namespace

// Forms start hidden and centred on the screen, and they keep their own font rather than the
// parent's.
TForm::TForm(TComponent* owner) : TControl(owner) {
    visible = false;
    parentFont = false;
    position = poScreenCenter;
    width = ScaleX(400);
    height = ScaleY(300);
}

TForm::~TForm() {
    // Marked first so that forms this one owns, and SetMenu, no longer use this form's window
    // while it is torn down.
    SetDestroying();
    DetachMenu();
    Application().FormDestroyed(this);
}

void TForm::BeforeDestruction() {
    // Detaching twice is harmless: DetachMenu returns at once once menu is null.
    DetachMenu();
    TControl::BeforeDestruction();
}

void TForm::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"TForm";
    params.ClassStyle = CS_DBLCLKS;
    // Assigned rather than ORed, which replaces whatever child-window styles the base class set.
    params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    params.ExStyle = WS_EX_CONTROLPARENT;
    switch (borderStyle) {
    case bsNone:
        params.Style |= WS_POPUP;
        break;
    case bsSingle:
        params.Style |= WS_CAPTION;
        break;
    case bsSizeable:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        break;
    case bsDialog:
        params.Style |= WS_POPUP | WS_CAPTION;
        params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        params.Style |= WS_CAPTION;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        params.Style |= WS_CAPTION | WS_THICKFRAME;
        params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    // A system menu needs a border, and the minimise and maximise boxes appear only on bsSingle
    // and bsSizeable frames.
    if (borderStyle != bsNone && (borderIcons & biSystemMenu)) {
        params.Style |= WS_SYSMENU;
        if (borderStyle == bsSingle || borderStyle == bsSizeable) {
            if (borderIcons & biMinimize)
                params.Style |= WS_MINIMIZEBOX;
            if (borderIcons & biMaximize)
                params.Style |= WS_MAXIMIZEBOX;
        }
    }
    if (!enabled)
        params.Style |= WS_DISABLED;
    TForm* ownerForm = dynamic_cast<TForm*>(Owner());
    // An owner form that is being destroyed is passed over for the application window.
    params.WndParent =
        ownerForm && !ownerForm->Destroying() ? ownerForm->Handle() : Application().Handle();
}

void TForm::InitializeWnd() {
    // Attaches a menu that was set before the window existed.
    if (menu)
        ::SetMenu(Handle(), menu->Handle());
}

void TForm::SetBorderStyle(TBorderStyle value) {
    borderStyle = value;
    ApplyFrameStyles();
}

void TForm::SetBorderIcons(TBorderIcons value) {
    borderIcons = value;
    ApplyFrameStyles();
}

void TForm::ApplyFrameStyles() {
    if (!HandleAllocated())
        return;
    TCreateParams params;
    CreateParams(params);
    // The window's own visible, disabled and minimised or maximised bits are kept, and the params'
    // WS_DISABLED is dropped, so restyling never changes the window's state; SWP_FRAMECHANGED
    // makes the system measure the new frame.
    LONG keep =
        GetWindowLongW(handle, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
    SetWindowLongW(handle, GWL_STYLE, static_cast<LONG>(params.Style & ~WS_DISABLED) | keep);
    SetWindowLongW(handle, GWL_EXSTYLE, static_cast<LONG>(params.ExStyle));
    SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetMenu(TMainMenu* value) {
    if (value == menu)
        return;
    // The client size is noted before the menu bar comes or goes, and then set again, so the
    // window grows or shrinks instead of the client area.
    bool keepClient = HandleAllocated() && !Destroying();
    int cw = keepClient ? ClientWidth() : 0;
    int ch = keepClient ? ClientHeight() : 0;
    DetachMenu();
    if (value) {
        // A menu shown by another form is taken from it first, so a menu belongs to at most one
        // form.
        if (value->Form())
            value->Form()->SetMenu(nullptr);
        menu = value;
        menu->AttachTo(this);
        if (HandleAllocated())
            ::SetMenu(handle, menu->Handle());
    }
    if (keepClient)
        SetClientSize(cw, ch);
}

void TForm::DetachMenu() {
    if (!menu)
        return;
    if (handle)
        ::SetMenu(handle, nullptr);
    menu->AttachTo(nullptr);
    menu = nullptr;
}

void TForm::SetClientSize(int clientWidth, int clientHeight) {
    HWND window = Handle();
    if (!window)
        return;
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                       GetMenu(window) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)));
    // AdjustWindowRectEx turns the wanted client size into an outer size from the window's current
    // styles and menu.
    SetBounds(left, top, r.right - r.left, r.bottom - r.top);
    // A menu bar that wraps takes more room than AdjustWindowRectEx assumes.
    TRect client = ClientRect();
    if (client.Width() != clientWidth || client.Height() != clientHeight)
        SetBounds(left, top, width + clientWidth - client.Width(),
                  height + clientHeight - client.Height());
}

void TForm::SetVisible(bool value) {
    if (value) {
        HWND window = Handle();
        if (!window)
            return;
        // The form is placed only before its first show; later shows keep wherever the user moved
        // it.
        if (!shownOnce) {
            ApplyPosition();
            shownOnce = true;
        }
        if (!visible) {
            // OnShow runs while the form is still hidden, and OnHide runs after it is hidden.
            if (OnShow)
                OnShow(this);
            visible = true;
            ShowWindow(window, SW_SHOW);
        }
        // Also reached when the form is already visible, which brings it to the top of the
        // z-order.
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    } else {
        if (!visible)
            return;
        visible = false;
        if (handle)
            ShowWindow(handle, SW_HIDE);
        if (OnHide)
            OnHide(this);
    }
}

void TForm::ApplyPosition() {
    if (position == poDesigned)
        return;
    auto shown = [this](TForm* f) {
        // Only a different form that has a window and is visible can be the reference.
        return f && f != this && f->HandleAllocated() && f->Visible();
    };
    TForm* reference = nullptr;
    if (position == poOwnerFormCenter) {
        reference = dynamic_cast<TForm*>(Owner());
        if (!shown(reference))
            reference = nullptr;
    }
    if (!reference && (position == poMainFormCenter || position == poOwnerFormCenter)) {
        reference = Application().MainForm();
        if (!shown(reference))
            reference = nullptr;
    }
    TRect area = WorkArea();
    int cx = (area.Left + area.Right) / 2;
    int cy = (area.Top + area.Bottom) / 2;
    if (reference) {
        RECT r;
        GetWindowRect(reference->Handle(), &r);
        cx = (r.left + r.right) / 2;
        cy = (r.top + r.bottom) / 2;
    }
    // Clamping into the work area: an area 0..1920 wide, a width of 400 and a centre of 1900 give
    // min(1700, 1520) = 1520. max is applied last, so a form wider than the area sits at its left
    // edge.
    int l = std::max(area.Left, std::min(cx - width / 2, area.Right - width));
    int t = std::max(area.Top, std::min(cy - height / 2, area.Bottom - height));
    SetBounds(l, t, width, height);
}

// --- closing and modality -----------------------------------------------------------

bool TForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TForm::Close() {
    if (modal) {
        // A modal form only sets a result here; its loop in ShowModal then runs CloseModal.
        modalResult = mrCancel;
        return;
    }
    if (!CloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        return;
    // For the main form, every action except caNone hides the form and ends the application.
    if (Application().MainForm() == this) {
        Hide();
        Application().Terminate();
        return;
    }
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        if (handle)
            ShowWindow(handle, SW_MINIMIZE);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

void TForm::Release() {
    // Hides the form without calling OnHide.
    if (handle && visible)
        ShowWindow(handle, SW_HIDE);
    visible = false;
    Application().ReleaseForm(this);
}

void TForm::CloseModal() {
    if (!CloseQuery()) {
        // A veto sets the result back to mrNone, which keeps the modal loop running.
        modalResult = mrNone;
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caNone)
        modalResult = mrNone;
    else if (action == caFree)
        Release();
}

int TForm::ShowModal() {
    if (visible || modal || !enabled)
        throw Exception("TForm::ShowModal() - Cannot make a visible window modal");
    // A control that holds the mouse capture is told to drop it before the other windows are
    // disabled.
    if (HWND capture = GetCapture())
        SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    HWND window = Handle();
    modalResult = mrNone;
    modal = true;
    // Noted before the others are disabled, which takes their focus.
    TFocusReturn focusReturn;
    TDisabledTaskWindows disabled(window);
    try {
        Show();
        TApplication& app = Application();
        for (;;) {
            app.HandleMessage();
            // Once the application is terminating, the loop is made to end with mrCancel. If the
            // close query still vetoes, it breaks anyway and returns mrNone.
            if (app.Terminated() && modalResult == mrNone)
                modalResult = mrCancel;
            if (modalResult != mrNone) {
                CloseModal();
                if (modalResult != mrNone || app.Terminated())
                    break;
            }
        }
    } catch (...) {
        modal = false;
        disabled.Restore();
        Hide();
        throw;
    }
    modal = false;
    // Enable the others first, so that hiding does not activate another
    // program's window.
    disabled.Restore();
    if (handle && visible) {
        // SWP_NOACTIVATE hides the form without the system activating a window of its own
        // choosing; focusReturn then picks the window.
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        visible = false;
        if (OnHide)
            OnHide(this);
    }
    focusReturn.Restore();
    return modalResult;
}

// --- focus and activation -------------------------------------------------------------

TControl* TForm::ActiveControl() const {
    // Kept as a window handle, so a control whose window has gone yields null instead of a stale
    // pointer.
    return activeControl && IsWindow(activeControl) ? FromHandle(activeControl) : nullptr;
}

void TForm::SetActiveControl(TControl* control) {
    // Handle() may create the control's window. The form takes the focus at once only when active;
    // otherwise it is given back by RestoreFocus on activation.
    activeControl = control ? control->Handle() : nullptr;
    if (activeControl && Active())
        ::SetFocus(activeControl);
}

bool TForm::Active() const {
    return handle && GetActiveWindow() == handle;
}

void TForm::SetFocus() {
    HWND window = Handle();
    if (!window)
        return;
    if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
    SetActiveWindow(window);
}

void TForm::DescendantFocused(TControl* control) {
    if (control != this && control->HandleAllocated())
        activeControl = control->Handle();
}

bool TForm::RestoreFocus() {
    HWND target = nullptr;
    // The remembered control is used only while it is still a visible, enabled child; otherwise
    // the first tab stop is used.
    if (activeControl && IsWindow(activeControl) && IsChild(handle, activeControl) &&
        IsWindowVisible(activeControl) && IsWindowEnabled(activeControl))
        target = activeControl;
    if (!target) {
        HWND first = GetNextDlgTabItem(handle, nullptr, FALSE);
        if (first && IsChild(handle, first))
            target = first;
    }
    // Returning false lets WM_ACTIVATE fall back to the default handling.
    if (!target)
        return false;
    ::SetFocus(target);
    return true;
}

void TForm::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        message.Result = 0;
        return;
    case WM_COMMAND:
        // A zero LParam and a zero high word mark a menu command, not a control notification or an
        // accelerator.
        if (message.LParam == 0 && HIWORD(message.WParam) == 0) {
            if (TMenuItem* item = TMenuItem::FromCommand(LOWORD(message.WParam))) {
                item->Click();
                message.Result = 0;
                return;
            }
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(message.WParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            // The focused child is saved before the default handling moves the focus away.
            if (focus && IsChild(handle, focus))
                activeControl = focus;
            DefaultHandler(message);
            if (OnDeactivate)
                OnDeactivate(this);
        } else {
            // A non-zero high word means the form is minimised, so the default handling runs;
            // otherwise putting the focus back replaces it.
            if (HIWORD(message.WParam) || !RestoreFocus())
                DefaultHandler(message);
            else
                message.Result = 0;
            if (OnActivate)
                OnActivate(this);
        }
        return;
    case WM_ACTIVATEAPP:
        // Breaks rather than returns, so the base class also sees the message.
        Application().SetAppActive(message.WParam != 0);
        break;
    case WM_QUERYENDSESSION:
        // Only the query runs here; OnClose does not.
        message.Result = CloseQuery() ? TRUE : FALSE;
        return;
    default:
        break;
    }
    TControl::Dispatch(message);
}

// --- keys -------------------------------------------------------------------------------

bool TForm::PreProcessKey(MSG& msg) {
    // A disabled form, such as one under a modal form, takes no keys.
    if (!handle || !IsWindowEnabled(handle))
        return false;
    // Preview events fire only for keys sent to a child, not to the form's own window.
    bool toChild = msg.hwnd != handle;
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(msg.wParam);
        TShiftState shift = KeyboardShiftState();
        if (menu && menu->IsShortCut(fw::ShortCut(key, shift)))
            return true;
        if (keyPreview && toChild && OnKeyDown) {
            OnKeyDown(this, key, shift);
            // The handler may change the key: 0 takes it, any other value is written back into the
            // message.
            if (key == 0)
                return true;
            msg.wParam = key;
        }
        // Alt key-downs stop here and go on to translation, which makes the WM_SYSCHAR that
        // DialogChar handles.
        if (msg.message != WM_KEYDOWN)
            return false;
        if (VisitControls(this,
                          [&](TControl* c) { return c->CanFocus() && c->FormKey(key, shift); }))
            return true;
        return DialogKey(msg);
    }
    case WM_CHAR:
        if (keyPreview && toChild && OnKeyPress) {
            wchar_t key = static_cast<wchar_t>(msg.wParam);
            OnKeyPress(this, key);
            if (key == 0)
                return true;
            msg.wParam = key;
        }
        return false;
    case WM_SYSCHAR:
        return DialogChar(msg);
    default:
        return false;
    }
}

bool TForm::DialogKey(MSG& msg) {
    WPARAM key = msg.wParam;
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE)
        return false;
    // The focused window sees the message itself, so it can ask for just this key.
    UINT code = static_cast<UINT>(
        SendMessageW(msg.hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&msg)));
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
        return false;
    if (key == VK_TAB) {
        // Ctrl+Tab and Alt+Tab are left alone.
        if ((code & DLGC_WANTTAB) || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0)
            return false;
        // With the form's own window focused, the search starts at the first tab stop.
        HWND from = msg.hwnd == handle ? nullptr : msg.hwnd;
        HWND next = GetNextDlgTabItem(handle, from, GetKeyState(VK_SHIFT) < 0);
        if (next)
            ::SetFocus(next);
        // Tab is taken even when no next item exists, so it never reaches the control.
        return true;
    }
    if (key == VK_RETURN) {
        // Enter on a focused button clicks that button, before any default button.
        if (auto* focused = dynamic_cast<TButton*>(FromHandle(msg.hwnd))) {
            focused->Click();
            return true;
        }
    }
    TButton* target = nullptr;
    // The first focusable button in depth-first order that is the default button (Enter) or the
    // cancel button (Esc) gets the click.
    VisitControls(this, [&](TControl* c) {
        auto* button = dynamic_cast<TButton*>(c);
        if (button && button->CanFocus() &&
            (key == VK_RETURN ? button->Default() : button->Cancel()))
            target = button;
        return target != nullptr;
    });
    if (!target)
        return false;
    target->Click();
    return true;
}

bool TForm::DialogChar(MSG& msg) {
    wchar_t key = static_cast<wchar_t>(msg.wParam);
    TControl* target = nullptr;
    // The first focusable control that wants mnemonics and has this letter marked in its text gets
    // it.
    VisitControls(this, [&](TControl* c) {
        if (c->WantsMnemonic() && c->CanFocus() && HasMnemonic(c->Text(), key))
            target = c;
        return target != nullptr;
    });
    if (!target)
        return false;
    target->MnemonicActivated();
    return true;
}

} // namespace fw
