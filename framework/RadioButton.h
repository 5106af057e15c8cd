// A radio button, exclusive among the radio buttons of the same parent.
// Checking one, by a click or from code, unchecks its siblings and runs its
// OnClick when its state changed; unchecking runs nothing.
#pragma once

#include "Control.h"

namespace fw {

class FW_API TRadioButton : public TControl {
public:
    explicit TRadioButton(TComponent* owner);

    bool Checked() const { return checked; }
    void SetChecked(bool value);

    bool WantsMnemonic() const override { return true; }
    void MnemonicActivated() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;

private:
    void ShowState();
    bool checked = false;
};

} // namespace fw
