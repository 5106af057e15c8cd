#include "Button.h"

#include "Bitmap.h"
#include "Form.h"
#include "Screen.h"

namespace fw {

TButton::TButton(TComponent* owner) : TControl(owner) {
    width = ScaleX(75);
    height = ScaleY(25);
    SetTabStop(true);
}

void TButton::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
    params.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    if (glyph)
        params.Style |= BS_BITMAP;
}

void TButton::InitializeWnd() {
    if (glyph)
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(glyph->Handle()));
}

void TButton::SetDefault(bool value) {
    isDefault = value;
    if (HandleAllocated())
        SendMessageW(Handle(), BM_SETSTYLE, value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::SetGlyph(TBitmap* bitmap) {
    glyph = bitmap;
    if (HandleAllocated()) {
        SetWindowStyle(BS_BITMAP, bitmap != nullptr);
        SendMessageW(Handle(), BM_SETIMAGE, IMAGE_BITMAP,
                     reinterpret_cast<LPARAM>(bitmap ? bitmap->Handle() : nullptr));
    }
}

void TButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED)
        Click();
}

void TButton::Click() {
    TControl::Click();
    if (modalResult == mrNone)
        return;
    TControl* top = this;
    while (top->Parent())
        top = top->Parent();
    if (auto* form = dynamic_cast<TForm*>(top))
        form->SetModalResult(modalResult);
}

} // namespace fw
