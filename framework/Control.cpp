/*
 * Implements the window-backed control. A process-wide map ties each window handle to its
 * TControl, and one window procedure, MainWndProc, looks the control up and routes messages
 * through WndProc and Dispatch; subclassed system controls fall back to their own class procedure.
 * Windows are made on demand by CreateWnd from CreateParams, which creates the parent's window
 * first; after creation the children get their windows and the layout runs. Bounds are cached in
 * fields and pushed to the window by PlaceBounds, and AlignControls places aligned children in
 * turn (top, bottom, left, right, client) and then moves anchored ones.
 */
#include "Control.h"

#include "Application.h"
#include "Exception.h"
#include "HintWindow.h"
#include "Strings.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace fw {

namespace {

// Window handle to control, for every framework window of the process (all
// on the user-interface thread).
std::unordered_map<HWND, TControl*>& WindowMap() {
    // Built on the first call; entries are added by Bind and removed by HandleDestroyed.
    static std::unordered_map<HWND, TControl*> map;
    return map;
}

// The control whose framework-class window is being created: its first
// messages arrive before CreateWindowEx returns the handle.
TControl* creatingControl = nullptr;

// Finds the module holding this code by address, without changing its reference count; classes are
// registered and windows created with this instance.
HINSTANCE FrameworkInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&FrameworkInstance), &module);
    return module;
}

// Icon lookup falls back from the resource named MAINICON to resource id 1, and then to the system
// application icon.
HICON ProgramIcon() {
    HINSTANCE exe = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(exe, L"MAINICON");
    if (!icon)
        icon = LoadIconW(exe, MAKEINTRESOURCEW(1));
    if (!icon)
        icon = LoadIconW(nullptr, IDI_APPLICATION);
    return icon;
}

// Registers a framework window class on first use. A class name asked for
// with another class style gets a registration of its own.
std::wstring RegisterFrameworkClass(const std::wstring& name, UINT style) {
    // Each class name registered by this process, with the class style it was registered with.
    static std::map<std::wstring, UINT> registered;
    std::wstring actual = name;
    auto it = registered.find(name);
    if (it != registered.end()) {
        if (it->second == style)
            return name;
        // For example, a name registered with style 0 and asked for again with style 0x28 gets a
        // separate class: the name followed by ".28".
        wchar_t suffix[16];
        swprintf(suffix, 16, L".%X", style);
        actual = name + suffix;
        if (registered.count(actual))
            return actual;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = &TControl::MainWndProc;
    wc.hInstance = FrameworkInstance();
    wc.hIcon = ProgramIcon();
    wc.lpszClassName = actual.c_str();
    // A class that already exists under this name is used as it is.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw Exception("TControl::CreateWnd() - RegisterClassEx() failed");
    registered[actual] = style;
    return actual;
}

UINT_PTR NextChildId() {
    // Ids start at 1001 and count up to 0xFFF0, then restart at 1000; commands are routed by
    // window handle, not by id.
    static UINT_PTR next = 1000;
    if (++next > 0xFFF0)
        next = 1000;
    return next;
}

// What a window procedure returns when the handler threw.
LRESULT ResultAfterException(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    // TRUE for WM_NCCREATE lets creation go on; hit testing and frame sizing use the default so
    // the window stays usable; MA_ACTIVATE lets a click activate as usual.
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCHITTEST:
    case WM_NCCALCSIZE:
        return DefWindowProcW(window, msg, wParam, lParam);
    case WM_MOUSEACTIVATE:
        return MA_ACTIVATE;
    default:
        return 0;
    }
}

} // namespace

TControl::TControl(TComponent* owner) : TComponent(owner) {
    // A font change made by the user ends inheritance from the parent; a change copied from the
    // parent (syncingFont) keeps it.
    font.OnChange = [this] {
        if (!syncingFont)
            parentFont = false;
        FontChanged();
    };
}

TControl::~TControl() {
    // Destroying is set before anything else, so HandleNeeded makes no new window and MainWndProc
    // passes messages to DefaultHandler only.
    SetDestroying();
    DestroyComponents();
    // SetParent(nullptr) removes the child from this list and destroys its window, so the list
    // shrinks each time.
    while (!children.empty())
        children.back()->SetParent(nullptr);
    DestroyHandle();
    if (parent) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // A parent that is itself being destroyed is not told about the change.
        if (!parent->Destroying())
            parent->ChildBoundsChanged(this);
        parent = nullptr;
    }
    if (brush)
        DeleteObject(brush);
}

void TControl::BeforeDestruction() {
    // Runs while the derived parts still exist; with destroying already set, messages during
    // DestroyWindow skip the overridden handlers.
    TComponent::BeforeDestruction();
    DestroyHandle();
}

// --- window -------------------------------------------------------------------

TControl* TControl::FromHandle(HWND window) {
    if (!window)
        return nullptr;
    auto& map = WindowMap();
    auto it = map.find(window);
    return it == map.end() ? nullptr : it->second;
}

HWND TControl::Handle() {
    HandleNeeded();
    return handle;
}

void TControl::HandleNeeded() {
    // No window is made for a control being destroyed; Handle() then returns nullptr.
    if (!handle && !Destroying())
        CreateWnd();
}

void TControl::Bind(HWND window) {
    handle = window;
    WindowMap()[window] = this;
}

void TControl::CreateParams(TCreateParams& params) {
    params.ClassName = L"TControl";
    params.Caption = AnsiToWide(text);
    params.X = left;
    params.Y = top;
    params.Width = width;
    // The window also covers ExtraWindowHeight, which the height field leaves out.
    params.Height = height + ExtraWindowHeight();
    if (parent) {
        params.Style = WS_CHILD | WS_CLIPSIBLINGS;
        // Handle() on the parent may create the parent's window, whose CreateWnd creates the
        // windows of its children, this one included.
        params.WndParent = parent->Handle();
    }
    if (visible && parent)
        params.Style |= WS_VISIBLE;
    if (!enabled)
        params.Style |= WS_DISABLED;
    if (tabStop)
        params.Style |= WS_TABSTOP;
}

void TControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    if (handle || Destroying())
        return; // CreateParams created it through a parent that made its children
    std::wstring className = params.SystemClass
                                 ? params.ClassName
                                 : RegisterFrameworkClass(params.ClassName, params.ClassStyle);
    // Only child windows get an id; for a top-level window this argument would be a menu.
    HMENU id = (params.Style & WS_CHILD) ? reinterpret_cast<HMENU>(NextChildId()) : nullptr;
    // The previous value is restored afterwards, so creating one window while another is being
    // created keeps each binding right. System-class windows run their own procedure during
    // creation and need no binding.
    TControl* saved = creatingControl;
    creatingControl = params.SystemClass ? nullptr : this;
    HWND window = CreateWindowExW(params.ExStyle, className.c_str(), params.Caption.c_str(),
                                  params.Style, params.X, params.Y, params.Width, params.Height,
                                  params.WndParent, id, FrameworkInstance(), nullptr);
    creatingControl = saved;
    if (!window)
        throw Exception("TControl::CreateWnd() - CreateWindowEx() failed");
    // MainWndProc may already have bound the window on its first message.
    if (!handle)
        Bind(window);
    if (params.SystemClass) {
        // Subclassing: the system class's procedure is kept for DefaultHandler, and later messages
        // come to MainWndProc.
        originalProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWndProc)));
    }
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), FALSE);
    // Bounds are read back because the system may have adjusted the size or position.
    UpdateBoundsFromWindow();
    InitializeWnd();
    if (!hint.empty())
        THintWindow::Instance().Update(this);
    // Children made before this window existed get their windows now, in list order, which is the
    // order TabOrder reports.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->HandleNeeded();
    Realign();
}

void TControl::DestroyHandle() {
    if (!handle)
        return;
    HWND window = handle;
    // On success WM_NCDESTROY reaches MainWndProc, which calls HandleDestroyed; if DestroyWindow
    // fails and the handle is unchanged, the state is cleared here.
    if (!DestroyWindow(window) && handle == window)
        HandleDestroyed();
}

void TControl::HandleDestroyed() {
    if (handle)
        THintWindow::Instance().Remove(handle);
    if (handle) {
        auto& map = WindowMap();
        auto it = map.find(handle);
        // The entry is erased only when it still names this control.
        if (it != map.end() && it->second == this)
            map.erase(it);
    }
    handle = nullptr;
    originalProc = nullptr;
}

LRESULT CALLBACK TControl::MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TControl* control = FromHandle(window);
    if (!control) {
        // During CreateWindowEx the window's first messages arrive before the handle is known; the
        // control being created is bound on the first of them.
        if (creatingControl && !creatingControl->handle) {
            control = creatingControl;
            control->Bind(window);
        } else {
            // Windows of this class that belong to no control get default handling.
            return DefWindowProcW(window, msg, wParam, lParam);
        }
    }
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    {
        TDispatchScope scope;
        try {
            // Once the control is being destroyed, overridden handlers are bypassed.
            if (control->Destroying())
                control->DefaultHandler(message);
            else
                control->WndProc(message);
        } catch (...) {
            // An exception is reported and not let through into the system; the result is chosen
            // per message by ResultAfterException.
            HandleException();
            message.Result = ResultAfterException(window, msg, wParam, lParam);
        }
    }
    if (msg == WM_NCDESTROY) {
        // The control may have been freed by its handler: look it up again.
        if (TControl* c = FromHandle(window))
            c->HandleDestroyed();
    }
    return message.Result;
}

void TControl::WndProc(TMessage& message) {
    if (controlStyle & csCaptureMouse) {
        // With csCaptureMouse the mouse is captured on a left press, so the release arrives even
        // outside the window.
        if (message.Msg == WM_LBUTTONDOWN || message.Msg == WM_LBUTTONDBLCLK)
            ::SetCapture(handle);
        else if (message.Msg == WM_LBUTTONUP && GetCapture() == handle)
            ReleaseCapture();
    }
    Dispatch(message);
}

void TControl::DefaultHandler(TMessage& message) {
    if (!handle) {
        message.Result = 0;
        return;
    }
    message.Result =
        originalProc
            ? CallWindowProcW(originalProc, handle, message.Msg, message.WParam, message.LParam)
            : DefWindowProcW(handle, message.Msg, message.WParam, message.LParam);
}

void TControl::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_COMMAND:
        // A control's WM_COMMAND carries its window in LParam and the notification code in the
        // high word of WParam; menu and accelerator commands have LParam 0 and go to the default
        // handler.
        if (message.LParam) {
            TControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam));
            if (child && child != this) {
                child->CommandNotify(HIWORD(message.WParam));
                message.Result = 0;
                return;
            }
        }
        break;
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(message.LParam);
        TControl* child = header ? FromHandle(header->hwndFrom) : nullptr;
        // A child's NotifyMessage returns true when it has handled the notification and set the
        // result.
        if (child && child != this && child->NotifyMessage(header, message.Result))
            return;
        break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        // The child's CtlColor answers the parent's colour message: it sets the colours and
        // returns the brush in the result.
        TControl* child = FromHandle(reinterpret_cast<HWND>(message.LParam));
        if (child && child != this &&
            child->CtlColor(reinterpret_cast<HDC>(message.WParam), message.Result))
            return;
        break;
    }
    case WM_SETCURSOR:
        if (HandleSetCursor(message))
            return;
        break;
    case WM_NCHITTEST:
        // A label lets the mouse through to its parent; with a hint it
        // takes the mouse, so that its tooltip sees the mouse rest on it.
        DefaultHandler(message);
        if (message.Result == HTTRANSPARENT && !hint.empty())
            message.Result = HTCLIENT;
        return;
    case WM_SETFOCUS:
        // The parent chain hears of each focus change, however deep the control is.
        if (parent)
            parent->DescendantFocused(this);
        break;
    case WM_WINDOWPOSCHANGED:
        // Cached bounds follow moves and resizes made by the user or the system; default handling
        // still runs.
        UpdateBoundsFromWindow();
        break;
    case WM_SIZE:
        DefaultHandler(message);
        // Resized, and with it the layout, is skipped for a minimised window, whose client area is
        // then empty.
        if (message.WParam != SIZE_MINIMIZED)
            Resized();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKeyDown) {
            WORD key = static_cast<WORD>(message.WParam);
            OnKeyDown(this, key, KeyboardShiftState());
            // A handler may change the key or set it to 0: 0 swallows the message with result 0,
            // and any other value goes on to the default handler in place of the original.
            if (key == 0) {
                message.Result = 0;
                return;
            }
            message.WParam = key;
        }
        break;
    case WM_CHAR:
        if (OnKeyPress) {
            wchar_t key = static_cast<wchar_t>(message.WParam);
            OnKeyPress(this, key);
            // Same rule as for key-down: a key of 0 swallows the character.
            if (key == 0) {
                message.Result = 0;
                return;
            }
            message.WParam = key;
        }
        break;
    case WM_ERASEBKGND:
        // Only framework-class windows are erased here; subclassed system controls erase
        // themselves.
        if (!originalProc) {
            // A csOpaque control paints its whole area itself, so no fill is needed.
            if (!(controlStyle & csOpaque)) {
                RECT r;
                GetClientRect(handle, &r);
                ::FillRect(reinterpret_cast<HDC>(message.WParam), &r, BackgroundBrush());
            }
            // A nonzero result tells the system the background is erased.
            message.Result = 1;
            return;
        }
        break;
    default:
        break;
    }
    DefaultHandler(message);
}

bool TControl::HandleSetCursor(TMessage& message) {
    HWND target = reinterpret_cast<HWND>(message.WParam);
    bool client = LOWORD(message.LParam) == HTCLIENT;
    // Over its own client area a framework window always sets its cursor, crDefault included; a
    // system control does so only for a chosen cursor and otherwise keeps its own.
    if (target == handle && client && (cursor != crDefault || !originalProc)) {
        ::SetCursor(CursorHandle(cursor));
        message.Result = TRUE;
        return true;
    }
    if (target != handle && !originalProc) {
        // A child's cursor is the child's choice.
        message.Result = FALSE;
        // FALSE lets the child's own default handling go on and pick its cursor.
        return true;
    }
    return false;
}

bool TControl::CtlColor(HDC dc, LRESULT& result) {
    // Used for a child's colour message: the background and text colours are set on the child's
    // context, and the background brush is returned.
    SetBkColor(dc, ColorToRGB(BackgroundColor()));
    SetTextColor(dc, ColorToRGB(font.Color()));
    result = reinterpret_cast<LRESULT>(BackgroundBrush());
    return true;
}

void TControl::DescendantFocused(TControl* control) {
    // Passed up unchanged until a class that overrides it handles it.
    if (parent)
        parent->DescendantFocused(control);
}

// --- parent, bounds, layout -------------------------------------------------------

void TControl::SetParent(TControl* value) {
    if (value == parent)
        return;
    if (value == this)
        throw Exception("TControl::SetParent() - A control cannot be its own parent");
    if (parent) {
        auto& list = parent->children;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The old parent is cut loose first, so its realignment no longer counts this control.
        TControl* old = parent;
        parent = nullptr;
        if (!old->Destroying()) {
            old->Realign();
            old->ChildBoundsChanged(this);
        }
    }
    parent = value;
    if (!parent) {
        // Without a parent the window is destroyed; it is made again when a parent is set.
        DestroyHandle();
        return;
    }
    parent->children.push_back(this);
    if (parentFont) {
        // syncingFont keeps parentFont true while the copy triggers OnChange.
        syncingFont = true;
        font.Assign(parent->font);
        syncingFont = false;
    }
    // A control being destroyed is listed under the parent but gets no window.
    if (Destroying())
        return;
    // An existing window is moved under the parent's window; otherwise the window is created now,
    // which creates the parent's window first.
    if (handle) {
        ::SetParent(handle, parent->Handle());
        if (!hint.empty())
            THintWindow::Instance().Update(this); // the tool belongs to the parent
    } else {
        CreateWnd();
    }
    // Anchor distances are measured against the new parent's client area.
    RecordAnchors();
    parent->Realign();
    parent->ChildBoundsChanged(this);
}

void TControl::SetBounds(int newLeft, int newTop, int newWidth, int newHeight) {
    PlaceBounds(newLeft, newTop, newWidth, newHeight);
    RecordAnchors();
    // Only aligned controls make the parent lay out again; anchored ones keep the distances just
    // recorded.
    if (parent && align != alNone)
        parent->Realign();
}

void TControl::PlaceBounds(int newLeft, int newTop, int newWidth, int newHeight) {
    // Negative sizes become 0.
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    bool changed = newLeft != left || newTop != top || newWidth != width || newHeight != height;
    left = newLeft;
    top = newTop;
    width = newWidth;
    height = newHeight;
    if (handle && changed) {
        placing = true;
        SetWindowPos(handle, nullptr, left, top, width, height + ExtraWindowHeight(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        placing = false;
    }
    if (changed && parent)
        parent->ChildBoundsChanged(this);
}

void TControl::UpdateBoundsFromWindow() {
    if (!handle)
        return;
    RECT r;
    GetWindowRect(handle, &r);
    // A child's screen rectangle is converted to its parent's client coordinates; a top-level
    // window keeps screen coordinates.
    if (GetWindowLongW(handle, GWL_STYLE) & WS_CHILD)
        MapWindowPoints(nullptr, GetParent(handle), reinterpret_cast<POINT*>(&r), 2);
    left = r.left;
    top = r.top;
    width = r.right - r.left;
    height = r.bottom - r.top;
}

void TControl::RecordAnchors() {
    if (!parent)
        return;
    // For example, a parent client width of 400 with left 300 and width 80 gives anchorRight 20.
    anchorRight = parent->ClientWidth() - (left + width);
    anchorBottom = parent->ClientHeight() - (top + height);
}

int TControl::ClientWidth() {
    return ClientRect().Width();
}

int TControl::ClientHeight() {
    return ClientRect().Height();
}

TRect TControl::ClientRect() {
    // Without a window the client area is the whole stored size.
    if (!handle)
        return TRect(0, 0, width, height);
    RECT r;
    GetClientRect(handle, &r);
    return TRect(r);
}

void TControl::SetClientSize(int clientWidth, int clientHeight) {
    RECT r{0, 0, clientWidth, clientHeight};
    // With a window, the rectangle grows by the frame of its current styles; without one, the
    // client size is taken as the outer size.
    if (handle)
        AdjustWindowRectEx(&r, GetWindowLongW(handle, GWL_STYLE), FALSE,
                           GetWindowLongW(handle, GWL_EXSTYLE));
    SetBounds(left, top, r.right - r.left, r.bottom - r.top);
}

void TControl::SetAlign(TAlign value) {
    if (value == align)
        return;
    align = value;
    if (parent)
        parent->Realign();
}

void TControl::SetAnchors(TAnchors value) {
    anchors = value;
    RecordAnchors();
}

void TControl::Realign() {
    if (handle && !Destroying())
        AlignControls();
}

void TControl::Resized() {
    // Called from WM_SIZE after the default handler.
    AlignControls();
    if (OnResize)
        OnResize(this);
}

void TControl::AlignControls() {
    if (children.empty())
        return;
    TRect r = ClientRect();
    // Each pass takes space from the remaining rectangle: tops, then bottoms, lefts and rights,
    // and client children fill what is left.
    static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
    for (TAlign a : order) {
        for (size_t i = 0; i < children.size(); ++i) {
            TControl* c = children[i];
            // Hidden children take no space.
            if (!c->visible || c->align != a)
                continue;
            switch (a) {
            case alTop:
                // Example: a 400x300 client area and an alTop child of height 30 give the child
                // (0, 0, 400, 30); an alClient child then gets (0, 30, 400, 270).
                c->PlaceBounds(r.Left, r.Top, r.Width(), c->height);
                r.Top += c->height;
                break;
            case alBottom:
                c->PlaceBounds(r.Left, r.Bottom - c->height, r.Width(), c->height);
                r.Bottom -= c->height;
                break;
            case alLeft:
                c->PlaceBounds(r.Left, r.Top, c->width, r.Height());
                r.Left += c->width;
                break;
            case alRight:
                c->PlaceBounds(r.Right - c->width, r.Top, c->width, r.Height());
                r.Right -= c->width;
                break;
            case alClient:
                c->PlaceBounds(r.Left, r.Top, r.Width(), r.Height());
                break;
            default:
                break;
            }
        }
    }
    int pw = ClientWidth();
    int ph = ClientHeight();
    for (size_t i = 0; i < children.size(); ++i) {
        TControl* c = children[i];
        // Only unaligned children anchored right or bottom move; left-top anchoring keeps the
        // stored position.
        if (c->align != alNone || !(c->anchors & (akRight | akBottom)))
            continue;
        int l = c->left, t = c->top, w = c->width, h = c->height;
        if (c->anchors & akRight) {
            // With pw 500, left 300 and anchorRight 20: anchored left and right, the width becomes
            // 180; anchored right only, a width of 80 gives left 400.
            if (c->anchors & akLeft)
                w = pw - l - c->anchorRight;
            else
                l = pw - w - c->anchorRight;
        }
        if (c->anchors & akBottom) {
            if (c->anchors & akTop)
                h = ph - t - c->anchorBottom;
            else
                t = ph - h - c->anchorBottom;
        }
        c->PlaceBounds(l, t, w, h);
    }
}

// --- state ------------------------------------------------------------------------

void TControl::SetVisible(bool value) {
    if (value == visible)
        return;
    visible = value;
    // SW_SHOWNA shows the window without activating it.
    if (handle)
        ShowWindow(handle, value ? SW_SHOWNA : SW_HIDE);
    if (parent) {
        if (align != alNone)
            parent->Realign();
        parent->ChildBoundsChanged(this);
    }
}

void TControl::SetEnabled(bool value) {
    enabled = value;
    if (handle)
        EnableWindow(handle, value);
}

std::string TControl::Text() const {
    // Without a window the stored text is returned; with one, the window's text is read, so edits
    // made by the user are seen.
    if (!handle)
        return text;
    int length = GetWindowTextLengthW(handle);
    // One more character for the terminator; the buffer is then cut to the count actually copied.
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(handle, &buffer[0], length + 1);
    buffer.resize(static_cast<size_t>(std::max(got, 0)));
    return WideToAnsi(buffer);
}

void TControl::SetText(const std::string& value) {
    text = value;
    if (handle)
        SetWindowTextW(handle, AnsiToWide(value).c_str());
}

void TControl::SetHint(const std::string& value) {
    hint = value;
    if (handle)
        THintWindow::Instance().Update(this);
}

void TControl::FontChanged() {
    // Children that inherit the font get a copy; each copy runs their own FontChanged, so the
    // change spreads down the tree.
    if (handle)
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), TRUE);
    for (size_t i = 0; i < children.size(); ++i) {
        TControl* c = children[i];
        if (c->parentFont) {
            c->syncingFont = true;
            c->font.Assign(font);
            c->syncingFont = false;
        }
    }
}

void TControl::SetColor(TColor value) {
    color = value;
    // An explicit colour ends inheritance from the parent.
    parentColor = false;
    if (handle)
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TControl::SetParentColor(bool value) {
    parentColor = value;
    if (handle)
        RedrawWindow(handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

TColor TControl::BackgroundColor() const {
    // Walks up as long as each control inherits its parent's colour.
    if (parentColor && parent)
        return parent->BackgroundColor();
    return color;
}

HBRUSH TControl::BackgroundBrush() {
    COLORREF rgb = ColorToRGB(BackgroundColor());
    // The brush is made again only when the resolved colour differs, so a changed system colour is
    // picked up on the next call.
    if (!brush || brushColor != rgb) {
        if (brush)
            DeleteObject(brush);
        brush = CreateSolidBrush(rgb);
        brushColor = rgb;
    }
    return brush;
}

void TControl::SetCursor(TCursor value) {
    cursor = value;
    if (!handle)
        return;
    POINT pt;
    if (!GetCursorPos(&pt))
        return;
    // The new cursor is shown at once only when the mouse is over this window or captured by it.
    if (WindowFromPoint(pt) != handle && GetCapture() != handle)
        return;
    // A WM_SETCURSOR like the system's own makes HandleSetCursor apply the new cursor.
    LRESULT hit = SendMessageW(handle, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    if (hit == HTCLIENT)
        SendMessageW(handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(handle),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

void TControl::SetWindowStyle(DWORD flag, bool on) {
    // Without a window nothing is done here; for the tab stop, CreateParams applies the stored
    // field when the window is made.
    if (!handle)
        return;
    LONG style = GetWindowLongW(handle, GWL_STYLE);
    LONG updated = on ? (style | static_cast<LONG>(flag)) : (style & ~static_cast<LONG>(flag));
    if (updated != style)
        SetWindowLongW(handle, GWL_STYLE, updated);
}

void TControl::SetTabStop(bool value) {
    tabStop = value;
    SetWindowStyle(WS_TABSTOP, value);
}

// Tab order is the index in the parent's children list, or -1 without a parent.
int TControl::TabOrder() const {
    if (!parent)
        return -1;
    auto& list = parent->children;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TControl::SetTabOrder(int value) {
    if (!parent || value < 0)
        return;
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Positions past the end are clamped: with three other children, 10 becomes 3.
    size_t position = std::min(static_cast<size_t>(value), list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), this);
    if (handle) {
        // The window is placed after the previous sibling's window, or on top at position 0; a
        // sibling without a window leaves the order as it is.
        HWND after = position == 0 ? HWND_TOP : list[position - 1]->handle;
        if (after)
            SetWindowPos(handle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

bool TControl::Focused() const {
    return handle && GetFocus() == handle;
}

bool TControl::CanFocus() const {
    // Every ancestor must be visible and enabled too.
    for (const TControl* c = this; c; c = c->parent)
        if (!c->visible || !c->enabled)
            return false;
    return true;
}

void TControl::SetFocus() {
    // Handle() creates the window if needed; it is nullptr for a control being destroyed.
    HWND window = Handle();
    if (window)
        ::SetFocus(window);
}

void TControl::Invalidate() {
    if (handle)
        InvalidateRect(handle, nullptr, TRUE);
}

void TControl::Update() {
    if (handle)
        UpdateWindow(handle);
}

void TControl::Repaint() {
    Invalidate();
    Update();
}

void TControl::BringToFront() {
    if (handle)
        SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

} // namespace fw
