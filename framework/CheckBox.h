// A check box. Changing Checked, by a click or from code, runs OnClick.
#pragma once

#include "Control.h"

namespace fw {

class FW_API TCheckBox : public TControl {
public:
    explicit TCheckBox(TComponent* owner);

    bool Checked() const { return checked; }
    void SetChecked(bool value);

    bool WantsMnemonic() const override { return true; }
    void MnemonicActivated() override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;

private:
    bool checked = false;
};

} // namespace fw
