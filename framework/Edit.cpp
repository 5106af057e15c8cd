/*
 * Wraps the system EDIT class. CreateParams picks styles from readOnly, InitializeWnd applies
 * maxLength once the window exists, and EN_CHANGE notifications come back through CommandNotify to
 * OnChange.
 */
#include "Edit.h"

#include "Screen.h"

namespace fw {

TEdit::TEdit(TComponent* owner) : TControl(owner) {
    width = ScaleX(121);
    height = ScaleY(21);
    SetColor(clWindow);
    SetTabStop(true);
}

void TEdit::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"EDIT";
    params.SystemClass = true;
    params.Style |= ES_AUTOHSCROLL | (readOnly ? ES_READONLY : 0);
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::InitializeWnd() {
    // A maxLength of zero or less sends no limit, leaving the control's own default.
    if (maxLength > 0)
        SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength), 0);
}

void TEdit::SetReadOnly(bool value) {
    readOnly = value;
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETREADONLY, value, 0);
}

void TEdit::SelectAll() {
    if (HandleAllocated())
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
}

void TEdit::CommandNotify(WORD code) {
    if (code == EN_CHANGE && OnChange)
        OnChange(this);
}

} // namespace fw
