#include "Memo.h"

#include "Screen.h"

namespace fw {

TMemo::TMemo(TComponent* owner) : TEdit(owner) {
    width = ScaleX(185);
    height = ScaleY(89);
}

void TMemo::CreateParams(TCreateParams& params) {
    TEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
    if (wordWrap)
        params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    else
        params.Style |= WS_HSCROLL;
    if (!border)
        params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

void TMemo::SetBorder(bool value) {
    border = value;
    if (!HandleAllocated())
        return;
    HWND window = Handle();
    LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    ex = value ? (ex | WS_EX_CLIENTEDGE) : (ex & ~static_cast<LONG>(WS_EX_CLIENTEDGE));
    SetWindowLongW(window, GWL_EXSTYLE, ex);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace fw
