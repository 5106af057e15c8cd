// A push button. Default: Enter on the form clicks it; Cancel: Esc does.
// ModalResult: after OnClick has run without an exception, the form's
// ModalResult takes this value (which ends ShowModal). A glyph shows a
// picture instead of the caption (picture buttons).
#pragma once

#include "Control.h"

namespace fw {

class TBitmap;

class FW_API TButton : public TControl {
public:
    explicit TButton(TComponent* owner);
    ~TButton() override;

    bool Default() const { return isDefault; }
    void SetDefault(bool value);
    bool Cancel() const { return isCancel; }
    void SetCancel(bool value) { isCancel = value; }
    int ModalResult() const { return modalResult; }
    void SetModalResult(int value) { modalResult = value; }
    // The bitmap must outlive the button (or be replaced by nullptr first).
    // The button shows the picture as it is; after drawing on the bitmap
    // again, set it again.
    void SetGlyph(TBitmap* bitmap);
    // A picture whose pixels of the colour transparent are left out, so that
    // the button's face shows through; while the button is disabled the
    // system draws the picture's shape greyed (a picture shown as it is
    // turns into a grey square there). Made from the bitmap's pixels at the
    // call, so the bitmap need not outlive the button; nullptr removes it.
    void SetMaskedGlyph(TBitmap* bitmap, TColor transparent);

    void Click() override;
    bool WantsMnemonic() const override { return true; }
    void MnemonicActivated() override { Click(); }

protected:
    void CreateParams(TCreateParams& params) override;
    void InitializeWnd() override;
    void CommandNotify(WORD code) override;

private:
    bool isDefault = false;
    bool isCancel = false;
    int modalResult = 0;
    TBitmap* glyph = nullptr;
    HICON maskedGlyph = nullptr;
};

} // namespace fw
