// A multi-line edit box with a vertical scroll bar; lines are separated by
// "\r\n" in Text. Enter types a new line.
#pragma once

#include "Edit.h"

namespace fw {

class FW_API TMemo : public TEdit {
public:
    explicit TMemo(TComponent* owner);

    bool WordWrap() const { return wordWrap; }
    void SetWordWrap(bool value) { wordWrap = value; }

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool wordWrap = true;
};

} // namespace fw
