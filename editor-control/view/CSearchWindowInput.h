// CSearchWindowInput: the input window of the search bar. Edits the search
// string (every change restarts the search), moves between matches, toggles
// the case option, closes the bar or switches to the go-to-line bar, and
// lets the wheel scroll the text under the bar while the bar keeps the keys.
#pragma once

#include "editor-control/view/CWindowInput.h"

namespace Inkwell {

class IInkEdit;
class CTextSearch;

class CSearchWindowInput : public CWindowInput {
public:
    explicit CSearchWindowInput(IInkEdit* control);

    void MouseWheel(IWindowArea* area, int notches, int lines, fw::TShiftState shift) override;
    void CharCommand(fw::TShiftState shift, int c) override;
    void KeyDown(int key, fw::TShiftState shift) override;
    void Char(int c, bool shift) override;
    void RepeatedChar(int c, bool shift, int repeat) override;

private:
    IInkEdit* control;
    CTextSearch* search;
};

} // namespace Inkwell
