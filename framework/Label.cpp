#include "Label.h"

#include "Strings.h"

namespace fw {

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    SetParentColor(true);
}

namespace {

DWORD LabelStyle(bool wordWrap, bool showAccelChar, TAlignment alignment) {
    DWORD style = alignment == taCenter         ? SS_CENTER
                  : alignment == taRightJustify ? SS_RIGHT
                  : wordWrap                    ? SS_LEFT
                                                : SS_LEFTNOWORDWRAP;
    if (!showAccelChar)
        style |= SS_NOPREFIX;
    return style;
}

} // namespace

void TLabel::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"STATIC";
    params.SystemClass = true;
    params.Style |= LabelStyle(wordWrap, showAccelChar, alignment);
}

void TLabel::InitializeWnd() {
    AdjustSize();
}

void TLabel::FontChanged() {
    TControl::FontChanged();
    AdjustSize();
}

void TLabel::SetText(const std::string& value) {
    TControl::SetText(value);
    AdjustSize();
}

void TLabel::ApplyStyle() {
    if (!HandleAllocated())
        return;
    SetWindowStyle(SS_TYPEMASK | SS_NOPREFIX, false);
    SetWindowStyle(LabelStyle(wordWrap, showAccelChar, alignment), true);
    Invalidate();
}

void TLabel::SetWordWrap(bool value) {
    wordWrap = value;
    ApplyStyle();
    AdjustSize();
}

void TLabel::SetAutoSize(bool value) {
    autoSize = value;
    AdjustSize();
}

void TLabel::SetShowAccelChar(bool value) {
    showAccelChar = value;
    ApplyStyle();
    AdjustSize();
}

void TLabel::SetAlignment(TAlignment value) {
    alignment = value;
    ApplyStyle();
}

void TLabel::AdjustSize() {
    if (!autoSize || Destroying())
        return;
    std::wstring text = AnsiToWide(Text());
    // Everything that may throw comes before the screen DC is taken.
    HFONT font = Font().Handle();
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, wordWrap ? width : 0, 0};
    UINT flags =
        DT_CALCRECT | (wordWrap ? DT_WORDBREAK : DT_SINGLELINE) | (showAccelChar ? 0 : DT_NOPREFIX);
    if (text.empty()) {
        TEXTMETRICW tm;
        GetTextMetricsW(dc, &tm);
        r.bottom = tm.tmHeight;
    } else {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    if (wordWrap)
        PlaceBounds(left, top, width, r.bottom);
    else
        PlaceBounds(left, top, r.right, r.bottom);
}

} // namespace fw
