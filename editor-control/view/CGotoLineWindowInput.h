// CGotoLineWindowInput: the input window of the go-to-line bar. Collects a
// line number (counted from 1) digit by digit and jumps as it is typed; a
// digit that would pass the end line (line count + 1) is ignored, and so is
// every digit once the number has reached 100000000. Enter, Escape and
// Ctrl+G close the bar; Ctrl+E switches to the search bar. The number lives
// in the controller, which resets it whenever the bar opens.
#pragma once

#include "editor-control/view/CWindowInput.h"

namespace Inkwell {

class IInkEdit;

class CGotoLineWindowInput : public CWindowInput {
public:
    static constexpr int MaxNumber = 100000000;

    explicit CGotoLineWindowInput(IInkEdit* control);

    void CharCommand(fw::TShiftState shift, int c) override;
    void KeyDown(int key, fw::TShiftState shift) override;
    void Char(int c, bool shift) override;

private:
    IInkEdit* control;
};

} // namespace Inkwell
