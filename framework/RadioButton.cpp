#include "RadioButton.h"

namespace fw {

TRadioButton::TRadioButton(TComponent* owner) : TStateButton(owner, 113) {}

void TRadioButton::CreateParams(TCreateParams& params) {
    TStateButton::CreateParams(params);
    params.Style |= BS_RADIOBUTTON;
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

} // namespace fw
