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
}

} // namespace fw
