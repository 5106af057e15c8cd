#include "CheckBox.h"

#include "Screen.h"

namespace fw {

TCheckBox::TCheckBox(TComponent* owner) : TControl(owner) {
    width = ScaleX(97);
    height = ScaleY(17);
    SetParentColor(true);
    SetTabStop(true);
}

void TCheckBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
    params.Style |= BS_CHECKBOX;
}

void TCheckBox::InitializeWnd() {
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Click();
}

void TCheckBox::CommandNotify(WORD code) {
    if (code == BN_CLICKED)
        SetChecked(!checked);
}

void TCheckBox::MnemonicActivated() {
    SetFocus();
    SetChecked(!checked);
}

} // namespace fw
