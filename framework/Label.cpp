/*
 * Makes a label a system STATIC window whose style comes from word wrap, the mnemonic prefix and
 * alignment, all mapped through LabelStyle. That happens both when the window is created and when
 * a setter later changes one of them. Every change that can alter the text's footprint ends in
 * AdjustSize: the text, the font, wrapping, the prefix, AutoSize and the window's first creation.
 * AdjustSize measures the text with DrawnTextSize and keeps the label's left and top.
 */
#include "Label.h"

#include "Strings.h"
#include "TextInk.h"

namespace fw {

TLabel::TLabel(TComponent* owner) : TControl(owner) {
    SetParentColor(true);
}

namespace {

// Alignment wins over wrapping. Centred and right-aligned text get SS_CENTER or SS_RIGHT, which
// wrap by themselves, so WordWrap only chooses between SS_LEFT and SS_LEFTNOWORDWRAP for
// left-aligned text.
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
    // The whole type field and the prefix bit are cleared first, so that a switch from centred to
    // left, or turning SS_NOPREFIX off, leaves no old bits mixed with the new ones.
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

// Alignment only moves the text inside the same box, and AdjustSize does not depend on it, so the
// size is left alone.
void TLabel::SetAlignment(TAlignment value) {
    alignment = value;
    ApplyStyle();
}

void TLabel::AdjustSize() {
    if (!autoSize || Destroying())
        return;
    // Sized to what the text paints, not only to its measured advance: see
    // TextInk.h.
    const std::wstring text = AnsiToWide(Text());
    // The measuring flags follow the window style, so the measured text breaks lines and hides "&"
    // exactly as the label will.
    const UINT flags =
        (wordWrap ? DT_WORDBREAK : DT_SINGLELINE) | (showAccelChar ? 0 : DT_NOPREFIX);
    const SIZE size = DrawnTextSize(Font().Handle(), text, flags, width);
    // With wrapping, the width stays and only the height follows the text as measured for that
    // width. Without wrapping, both sides follow one line of text.
    if (wordWrap)
        PlaceBounds(left, top, width, size.cy);
    else
        PlaceBounds(left, top, size.cx, size.cy);
}

} // namespace fw
