// An edit box for a whole number with up and down arrows. Value reads the
// typed text clamped to MinValue..MaxValue (text that is no number reads as
// MinValue); the text is put right when the box loses the focus.
#pragma once

#include "Edit.h"

namespace fw {

class FW_API TSpinEdit : public TEdit {
public:
    explicit TSpinEdit(TComponent* owner);

    int MinValue() const { return minValue; }
    void SetMinValue(int value);
    int MaxValue() const { return maxValue; }
    void SetMaxValue(int value);
    int Value() const;
    void SetValue(int value);

    void Dispatch(TMessage& message) override;

protected:
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;
    void Resized() override;

private:
    int Clamp(int value) const;
    void UpdateRange();
    void PlaceArrows();
    int minValue = 0;
    int maxValue = 100;
    HWND arrows = nullptr;
};

} // namespace fw
