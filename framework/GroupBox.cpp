#include "GroupBox.h"

#include "Screen.h"

namespace fw {

TGroupBox::TGroupBox(TComponent* owner) : TControl(owner) {
    width = ScaleX(185);
    height = ScaleY(105);
    SetParentColor(true);
}

void TGroupBox::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"BUTTON";
    params.SystemClass = true;
    params.Style |= BS_GROUPBOX | WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TGroupBox::Dispatch(TMessage& message) {
    switch (message.Msg) {
    case WM_ERASEBKGND: {
        // The system's group box paints only its frame; its inside is ours.
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(reinterpret_cast<HDC>(message.WParam), &r, BackgroundBrush());
        message.Result = 1;
        return;
    }
    case WM_NCHITTEST:
        // The system answers "transparent", which would pass clicks through.
        message.Result = HTCLIENT;
        return;
    default:
        TControl::Dispatch(message);
    }
}

} // namespace fw
