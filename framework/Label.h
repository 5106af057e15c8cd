// A static text on its parent's background. AutoSize (the default) fits the
// label to its text: both sides without WordWrap, the height for the current
// width with it. "&" marks a mnemonic unless ShowAccelChar is off.
#pragma once

#include "Control.h"

namespace fw {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class FW_API TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    void SetText(const std::string& value) override;
    bool WordWrap() const { return wordWrap; }
    void SetWordWrap(bool value);
    bool AutoSize() const { return autoSize; }
    void SetAutoSize(bool value);
    bool ShowAccelChar() const { return showAccelChar; }
    void SetShowAccelChar(bool value);
    TAlignment Alignment() const { return alignment; }
    void SetAlignment(TAlignment value);

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void FontChanged() override;

private:
    void AdjustSize();
    void ApplyStyle();
    bool wordWrap = false;
    bool autoSize = true;
    bool showAccelChar = true;
    TAlignment alignment = taLeftJustify;
};

} // namespace fw
