/*
 * Ties a page to its TPageControl: text changes and the page's destruction are reported to it, and
 * the page's index is found by searching the control's pages.
 */
#include "TabSheet.h"

#include "PageControl.h"

namespace fw {

TTabSheet::TTabSheet(TPageControl* pageControl, const std::string& caption)
    : TCustomControl(pageControl), pageControl(pageControl) {
    TControl::SetText(caption);
    SetControlStyle(0);
    SetVisible(false);
}

void TTabSheet::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.ClassName = L"TTabSheet";
    params.ExStyle |= WS_EX_CONTROLPARENT;
}

int TTabSheet::PageIndex() const {
    // A linear search; -1 means the page control does not list this page.
    for (int i = 0; i < pageControl->PageCount(); ++i)
        if (pageControl->Page(i) == this)
            return i;
    return -1;
}

void TTabSheet::SetText(const std::string& value) {
    TCustomControl::SetText(value);
    pageControl->TabTextChanged(this);
}

void TTabSheet::BeforeDestruction() {
    // A page destroyed on its own is taken out of its page control; while the control itself is
    // being destroyed, it is not told.
    if (!pageControl->Destroying())
        pageControl->PageRemoved(this);
    TCustomControl::BeforeDestruction();
}

} // namespace fw
