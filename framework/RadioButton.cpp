#include "RadioButton.h"

#include "Screen.h"

namespace fw {

TRadioButton::TRadioButton(TComponent* owner) : TControl(owner) {
    width = ScaleX(113);
    height = ScaleY(17);
    SetParentColor(true);
    SetTabStop(true);
}

void TRadioButton::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
    params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::InitializeWnd() {
    ShowState();
}

void TRadioButton::ShowState() {
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    ShowState();
    if (!checked)
        return;
    if (TControl* parent = Parent()) {
        for (int i = 0; i < parent->ControlCount(); ++i) {
            auto* sibling = dynamic_cast<TRadioButton*>(parent->Control(i));
            if (sibling && sibling != this && sibling->checked) {
                sibling->checked = false;
                sibling->ShowState();
            }
        }
    }
    Click();
}

void TRadioButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED)
        SetChecked(true);
}

void TRadioButton::MnemonicActivated() {
    SetFocus();
    SetChecked(true);
}

} // namespace fw
