// TForm: a top-level window holding controls.
//
// Owner window: the owner form's window when the owner is a form, otherwise
// the application window (so a form without WS_EX_APPWINDOW has no taskbar
// button of its own). Override CreateParams to change it, and Dispatch to
// handle messages of one's own before the framework's handling.
//
// Closing: Close runs OnCloseQuery (can close?) and OnClose (action: hide by
// default; free releases the form, which is freed later by the message loop).
// Closing the main form ends Application().Run. WM_CLOSE (the close box,
// Alt+F4) calls Close; WM_QUERYENDSESSION answers with the close query.
//
// Modal: ShowModal disables the thread's other enabled, visible top-level
// windows, runs a message loop until ModalResult is non-zero (the close box
// sets mrCancel, a button its ModalResult after its click handler), runs the
// close query and OnClose, re-enables the windows, hides the form and
// activates the window that was active before, with the focus where it was
// (TFocusReturn).
//
// Keys (PreProcessKey, called by the message loop): menu short-cuts first,
// then with KeyPreview the form's OnKeyDown / OnKeyPress (setting the key to
// 0 takes it), then the controls' FormKey (Ctrl+Tab for page controls), then
// Tab, Enter (the focused button, else the default button),
// Esc (the cancel button) and Alt+mnemonic. A control that asks for a key in
// WM_GETDLGCODE (a list box for Enter, an editor for all keys) gets it.
#pragma once

#include "Control.h"

namespace fw {

class TMainMenu;

enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };

class FW_API TForm : public TControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    TBorderStyle BorderStyle() const { return borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TBorderIcons BorderIcons() const { return borderIcons; }
    void SetBorderIcons(TBorderIcons value);
    TPosition Position() const { return position; }
    void SetPosition(TPosition value) { position = value; }
    bool KeyPreview() const { return keyPreview; }
    void SetKeyPreview(bool value) { keyPreview = value; }

    TMainMenu* Menu() const { return menu; }
    void SetMenu(TMainMenu* value);

    void SetClientSize(int clientWidth, int clientHeight) override;
    void SetVisible(bool value) override;

    void Close();
    bool CloseQuery();
    int ShowModal();
    bool Modal() const { return modal; }
    int ModalResult() const { return modalResult; }
    void SetModalResult(int value) { modalResult = value; }
    // Hides the form and frees it when the message loop next runs, once the
    // window system's input already queued for it has been taken in.
    void Release();
    // Places the form as Position says. The first show does it; a form that
    // other windows are placed by while it is hidden calls it earlier.
    void ApplyPosition();

    // The control that has (or will get again) the focus inside the form.
    TControl* ActiveControl() const;
    void SetActiveControl(TControl* control);
    bool Active() const;
    void SetFocus() override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    void Dispatch(TMessage& message) override;
    // Message-loop key handling; true when the key was taken.
    bool PreProcessKey(MSG& msg);

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void DescendantFocused(TControl* control) override;
    void BeforeDestruction() override;

private:
    void CloseModal();
    void DetachMenu();
    bool RestoreFocus();
    bool DialogKey(MSG& msg);
    bool DialogChar(MSG& msg);
    void ApplyFrameStyles();

    TBorderStyle borderStyle = bsSizeable;
    TBorderIcons borderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition position = poDesigned;
    bool keyPreview = false;
    TMainMenu* menu = nullptr;
    bool modal = false;
    int modalResult = 0;
    bool shownOnce = false;
    HWND activeControl = nullptr;
};

} // namespace fw
