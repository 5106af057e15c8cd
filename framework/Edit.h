// A single-line edit box. OnChange runs for every change of the text.
#pragma once

#include "Control.h"

namespace fw {

class FW_API TEdit : public TControl {
public:
    explicit TEdit(TComponent* owner);

    bool ReadOnly() const { return readOnly; }
    void SetReadOnly(bool value);
    int MaxLength() const { return maxLength; }
    void SelectAll();

    TNotifyEvent OnChange;

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;
    bool CtlColor(HDC, LRESULT&) override { return false; }

private:
    bool readOnly = false;
    int maxLength = 0;
};

} // namespace fw
