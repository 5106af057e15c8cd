/*
 * Setting Checked to a new value redraws the box and then runs Click, whether called from code or
 * from Pressed.
 */
#include "CheckBox.h"

namespace fw {

TCheckBox::TCheckBox(TComponent* owner) : TStateButton(owner, 97) {}

void TCheckBox::CreateParams(TCreateParams& params) {
    TStateButton::CreateParams(params);
    params.Style |= BS_CHECKBOX;
}

void TCheckBox::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    ShowState();
    Click();
}

} // namespace fw
