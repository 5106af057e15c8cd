// TTabSheet: one page of a TPageControl, a container for controls. Its
// caption is the text of its tab. Pages are made by TPageControl::AddPage,
// which owns them.
#pragma once

#include "CustomControl.h"

namespace fw {

class TPageControl;

class FW_API TTabSheet : public TCustomControl {
public:
    TTabSheet(TPageControl* pageControl, const std::string& caption);

    TPageControl* PageControl() const { return pageControl; }
    int PageIndex() const;
    void SetText(const std::string& value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void BeforeDestruction() override;

private:
    TPageControl* pageControl;
};

} // namespace fw
