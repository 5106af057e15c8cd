// A check box. Changing Checked, by a click or from code, runs OnClick.
#pragma once

#include "StateButton.h"

namespace fw {

class FW_API TCheckBox : public TStateButton {
public:
    explicit TCheckBox(TComponent* owner);

    void SetChecked(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void Pressed() override { SetChecked(!checked); }
};

} // namespace fw
