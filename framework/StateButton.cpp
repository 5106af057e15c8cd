/*
 * Wraps a system BUTTON whose check mark mirrors the checked field; both BN_CLICKED and the
 * mnemonic lead to the derived class's Pressed.
 */
#include "StateButton.h"

#include "Screen.h"

namespace fw {

TStateButton::TStateButton(TComponent* owner, int designWidth) : TControl(owner) {
    width = ScaleX(designWidth);
    height = ScaleY(17);
    SetParentColor(true);
    SetTabStop(true);
}

void TStateButton::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
}

void TStateButton::InitializeWnd() {
    // A checked state set before the window existed is shown once the window is made.
    ShowState();
}

void TStateButton::ShowState() {
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TStateButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED)
        Pressed();
}

void TStateButton::MnemonicActivated() {
    SetFocus();
    Pressed();
}

} // namespace fw
