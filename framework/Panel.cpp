/*
 * Paints the panel itself. Each Paint fills the client area with the background colour, draws a
 * one-pixel raised or sunken edge unless the bevel is bvNone, and then centres the caption on a
 * single line over it. The setters only store the value and invalidate, so the change appears on
 * the next paint.
 */
#include "Panel.h"

#include "Canvas.h"
#include "Screen.h"
#include "Strings.h"

namespace fw {

TPanel::TPanel(TComponent* owner) : TCustomControl(owner) {
    width = ScaleX(185);
    height = ScaleY(41);
    SetControlStyle(csOpaque);
}

void TPanel::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ClassName = L"TPanel";
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation step into the panel's children.
    params.ExStyle |= WS_EX_CONTROLPARENT;
}

void TPanel::SetBevelOuter(TBevelCut value) {
    bevelOuter = value;
    Invalidate();
}

void TPanel::SetText(const std::string& value) {
    TCustomControl::SetText(value);
    Invalidate();
}

void TPanel::Paint() {
    TCanvas* canvas = Canvas();
    RECT r = ClientRect().ToRECT();
    canvas->Brush().SetColor(BackgroundColor());
    canvas->FillRect(TRect(r));
    HDC dc = canvas->Handle();
    if (bevelOuter != bvNone)
        DrawEdge(dc, &r, bevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    std::wstring caption = AnsiToWide(Text());
    if (!caption.empty()) {
        canvas->Font().Assign(Font());
        canvas->SetTextTransparent(true);
        dc = canvas->Handle();
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

} // namespace fw
