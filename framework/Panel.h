// A panel: a container with an optional raised or lowered edge and a centred
// caption.
#pragma once

#include "CustomControl.h"

namespace fw {

enum TBevelCut { bvNone, bvLowered, bvRaised };

class FW_API TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* owner);

    TBevelCut BevelOuter() const { return bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    void SetText(const std::string& value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void Paint() override;

private:
    TBevelCut bevelOuter = bvRaised;
};

} // namespace fw
