// A group box: a framed, captioned container for controls.
#pragma once

#include "Control.h"

namespace fw {

class FW_API TGroupBox : public TControl {
public:
    explicit TGroupBox(TComponent* owner);

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
};

} // namespace fw
