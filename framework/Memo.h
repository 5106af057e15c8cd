// A multi-line edit box with a vertical scroll bar; lines are separated by
// "\r\n" in Text. Enter types a new line. Without Border it shows no sunken
// edge (a read-only text laid out like a label).
#pragma once

#include "Edit.h"

namespace fw {

class FW_API TMemo : public TEdit {
public:
    explicit TMemo(TComponent* owner);

    bool WordWrap() const { return wordWrap; }
    void SetWordWrap(bool value) { wordWrap = value; }
    bool Border() const { return border; }
    void SetBorder(bool value);

protected:
    void CreateParams(TCreateParams& params) override;

private:
    bool wordWrap = true;
    bool border = true;
};

} // namespace fw
