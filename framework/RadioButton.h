// A radio button, exclusive among the radio buttons of the same parent.
// Checking one, by a click or from code, unchecks its siblings and runs its
// OnClick when its state changed; unchecking runs nothing.
#pragma once

#include "StateButton.h"

namespace fw {

class FW_API TRadioButton : public TStateButton {
public:
    explicit TRadioButton(TComponent* owner);

    void SetChecked(bool value);

protected:
    void CreateParams(TCreateParams& params) override;
    void Pressed() override { SetChecked(true); }
};

} // namespace fw
