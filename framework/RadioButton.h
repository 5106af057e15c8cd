// A radio button, exclusive among the radio buttons of the same parent.
// Checking one, by a click or from code, unchecks its siblings and runs its
// OnClick when its state changed; unchecking runs nothing.
//
// The radio buttons of one parent are one group for the keyboard: the arrow
// keys move the focus to the previous or next button that can take it
// (disabled and hidden ones are skipped, the ends wrap round) and check it;
// the group is one Tab stop, entered at its checked button (at the first
// button that can take the focus while none of those is checked).
#pragma once

#include "StateButton.h"

namespace fw {

class FW_API TRadioButton : public TStateButton {
public:
    explicit TRadioButton(TComponent* owner);

    void SetChecked(bool value);
    void SetEnabled(bool value) override;
    void SetVisible(bool value) override;

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void Pressed() override { SetChecked(true); }

private:
    // The sibling the arrows lead to, or nullptr.
    TRadioButton* Neighbour(bool forward);
    // Gives the group's one Tab stop to the button where Tab enters it.
    void UpdateGroupTabStop();
};

} // namespace fw
