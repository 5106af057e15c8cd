// TStateButton: the common part of the check box and the radio button, a
// system BUTTON that shows a checked state. A click or the mnemonic presses
// it; what pressing does to the state is the derived class's choice.
#pragma once

#include "Control.h"

namespace fw {

class FW_API TStateButton : public TControl {
public:
    bool Checked() const { return checked; }

    bool WantsMnemonic() const override { return true; }
    void MnemonicActivated() override;

protected:
    // designWidth is a 96-dpi width; the height is the same for both kinds.
    TStateButton(TComponent* owner, int designWidth);

    // Sets the BUTTON class; the derived class adds its button style.
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;

    // A click or the mnemonic: changes the state as the kind of button does.
    virtual void Pressed() = 0;
    // Shows checked in the window, when there is one.
    void ShowState();

    bool checked = false;
};

} // namespace fw
