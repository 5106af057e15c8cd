// TControl: the base of every windowed control and of the forms.
//
// A control has an owner (who frees it) and a parent (whose window holds its
// window); both are usually the form. The window is created eagerly: as soon
// as the control gets a parent (SetParent), or when Handle() is asked for.
// Creation runs the virtual CreateParams, so a derived class changes styles
// and the window class there; since construction has finished by then, the
// derived override is the one that runs.
//
// Messages: one window procedure for every framework window looks up the
// control and calls its virtual WndProc inside a catch-all. WndProc's base
// version calls Dispatch, which holds the framework's own handling of each
// message and passes the rest to DefaultHandler (DefWindowProc for the
// framework's window classes, the original procedure for subclassed system
// controls). Once destruction has started (Free, or the base destructor),
// messages go to DefaultHandler only.
//
// Notifications that Windows sends to a parent (WM_COMMAND, WM_NOTIFY,
// WM_CTLCOLOR...) are handed back to the child control that sent them
// (CommandNotify, NotifyMessage, CtlColor).
//
// Layout: Align (top, bottom, left, right, client) places children inside
// the parent's client area in that order; Anchors keep the distance to the
// right and bottom edges recorded when the bounds were last set. Positions
// and sizes are pixels; ScaleX/ScaleY turn 96-dpi design values into pixels.
#pragma once

#include "Color.h"
#include "Component.h"
#include "Event.h"
#include "Font.h"
#include "Rect.h"
#include "Types.h"

#include <memory>
#include <string>
#include <vector>

namespace fw {

struct TCreateParams {
    std::wstring ClassName;   // a framework class, or a system class when SystemClass
    bool SystemClass = false; // subclass an existing class (BUTTON, EDIT, ...)
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    UINT ClassStyle = 0; // framework classes only
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
};

// ControlStyle flags.
enum TControlStyleFlag : unsigned {
    csCaptureMouse = 1, // capture the mouse while the left button is down
    csOpaque = 2,       // Paint covers the whole client area: no background erase
};

class FW_API TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // Parent and children.
    TControl* Parent() const { return parent; }
    void SetParent(TControl* value);
    int ControlCount() const { return static_cast<int>(children.size()); }
    TControl* Control(int index) const { return children.at(static_cast<size_t>(index)); }

    // The window. Handle() creates it when needed (not while destroying).
    HWND Handle();
    bool HandleAllocated() const { return handle != nullptr; }
    void HandleNeeded();
    static TControl* FromHandle(HWND window);

    // Bounds in the parent's client coordinates (screen coordinates for a
    // top-level window).
    int Left() const { return left; }
    int Top() const { return top; }
    int Width() const { return width; }
    int Height() const { return height; }
    TRect BoundsRect() const { return TRect(left, top, left + width, top + height); }
    void SetBounds(int newLeft, int newTop, int newWidth, int newHeight);
    void SetLeft(int value) { SetBounds(value, top, width, height); }
    void SetTop(int value) { SetBounds(left, value, width, height); }
    void SetWidth(int value) { SetBounds(left, top, value, height); }
    void SetHeight(int value) { SetBounds(left, top, width, value); }
    int ClientWidth();
    int ClientHeight();
    TRect ClientRect();
    virtual void SetClientSize(int clientWidth, int clientHeight);

    TAlign Align() const { return align; }
    void SetAlign(TAlign value);
    TAnchors Anchors() const { return anchors; }
    void SetAnchors(TAnchors value);

    bool Visible() const { return visible; }
    virtual void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return enabled; }
    virtual void SetEnabled(bool value);

    // The window text as an 8-bit string (caption of forms, buttons, labels;
    // contents of edits).
    std::string Text() const;
    virtual void SetText(const std::string& value);
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& value) { SetText(value); }

    // The control's font; with ParentFont (the default for controls) the
    // parent's font is used until this one is changed.
    TFont& Font() { return font; }
    bool ParentFont() const { return parentFont; }

    TColor Color() const { return color; }
    void SetColor(TColor value);
    bool ParentColor() const { return parentColor; }
    void SetParentColor(bool value);
    // Color, or the parent's background with ParentColor.
    TColor BackgroundColor() const;

    // Applied through WM_SETCURSOR, and at once when the mouse is over the
    // control.
    TCursor Cursor() const { return cursor; }
    void SetCursor(TCursor value);

    bool TabStop() const { return tabStop; }
    void SetTabStop(bool value);
    // Position among the parent's children in the tab (z) order, or -1.
    int TabOrder() const;
    void SetTabOrder(int value);

    // Shown in a tooltip while the mouse rests on the control.
    const std::string& Hint() const { return hint; }
    void SetHint(const std::string& value);

    unsigned ControlStyle() const { return controlStyle; }
    void SetControlStyle(unsigned value) { controlStyle = value; }

    bool Focused() const;
    virtual bool CanFocus() const;
    virtual void SetFocus();

    void Invalidate();
    void Update();
    void Repaint();
    void BringToFront();

    TNotifyEvent OnClick;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnResize;

    virtual void Click();

    // Alt+mnemonic: controls whose caption's "&" letter activates them
    // (buttons, check boxes, radio buttons) answer true and act.
    virtual bool WantsMnemonic() const { return false; }
    virtual void MnemonicActivated() {}

    virtual void WndProc(TMessage& message);
    virtual void Dispatch(TMessage& message);
    void DefaultHandler(TMessage& message);

    // The framework's window procedure (public for the application window).
    static LRESULT CALLBACK MainWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    virtual void CreateParams(TCreateParams& params);
    virtual void CreateWnd();
    // After the window exists: controls fill it from their stored state.
    virtual void InitializeWnd() {}
    // Destroys the window (the object stays).
    void DestroyHandle();
    // The window was destroyed (by us or by its parent).
    virtual void HandleDestroyed();

    virtual void CommandNotify(WORD /*code*/) {}
    virtual bool NotifyMessage(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
    // Colours of a child that paints on its parent's background (labels,
    // check boxes, group boxes); false keeps the system's colours.
    virtual bool CtlColor(HDC dc, LRESULT& brush);
    // A descendant got the keyboard focus (forms remember it).
    virtual void DescendantFocused(TControl* control);
    // A key pressed anywhere in the form, offered to the form's visible and
    // enabled controls before its dialog keys; true takes it (a page control
    // takes Ctrl+Tab).
    virtual bool FormKey(WORD /*key*/, TShiftState /*shift*/) { return false; }
    // The client size changed: children are aligned again, OnResize runs.
    virtual void Resized();
    virtual void AlignControls();
    // A child was added, removed, shown, hidden or moved.
    virtual void ChildBoundsChanged(TControl* /*child*/) {}
    void Realign();

    void BeforeDestruction() override;
    void SetWindowStyle(DWORD flag, bool on);
    HBRUSH BackgroundBrush();
    // Moves the window without recording anchor distances.
    void PlaceBounds(int newLeft, int newTop, int newWidth, int newHeight);

    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    // The font changed: the window and the children that use the parent's
    // font take it.
    virtual void FontChanged();
    // Height added to the window beyond Height (a drop-down list's list).
    virtual int ExtraWindowHeight() const { return 0; }

private:
    void RecordAnchors();
    void UpdateBoundsFromWindow();
    bool HandleSetCursor(TMessage& message);
    void Bind(HWND window);

    HWND handle = nullptr;
    WNDPROC originalProc = nullptr;
    TControl* parent = nullptr;
    std::vector<TControl*> children;
    TFont font;
    bool parentFont = true;
    bool syncingFont = false;
    TColor color = clBtnFace;
    bool parentColor = false;
    TCursor cursor = crDefault;
    bool visible = true;
    bool enabled = true;
    bool tabStop = false;
    std::string text;
    std::string hint;
    TAlign align = alNone;
    TAnchors anchors = akLeft | akTop;
    int anchorRight = 0;
    int anchorBottom = 0;
    bool placing = false;
    unsigned controlStyle = 0;
    HBRUSH brush = nullptr;
    COLORREF brushColor = 0;

    friend class TForm;
    friend class TApplication;
};

} // namespace fw
