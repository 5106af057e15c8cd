#include "CGotoLineWindowInput.h"

#include "editor-control/text/CText.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowArea.h"

namespace Inkwell {

CGotoLineWindowInput::CGotoLineWindowInput(IInkEdit* control) : control(control) {}

void CGotoLineWindowInput::CharCommand(fw::TShiftState shift, int c) {
    if (!(shift & fw::ssCtrl))
        return;
    if (c == 5)
        control->EnableSearch();
    else if (c == 7)
        control->ToggleGotoLineMode();
}

void CGotoLineWindowInput::KeyDown(int key, fw::TShiftState) {
    if (key == VK_RETURN || key == VK_ESCAPE)
        control->ToggleGotoLineMode();
}

void CGotoLineWindowInput::Char(int c, bool) {
    // The last line the bar can go to: the empty one after the final
    // newline.
    const long long last = static_cast<long long>(control->GetText()->GetLineCount()) + 1;
    if (c == 8) {
        // The text may have become shorter while the bar was open (the host
        // set a new one): the number left by the removed digit is clamped to
        // the last line, as a digit is checked against it, so the jump
        // never leaves the text.
        const int m = control->GetGotoLine() / 10;
        control->SetGotoLine(m <= last ? m : static_cast<int>(last));
        return;
    }
    if (c < '0' || c > '9')
        return;
    const int number = control->GetGotoLine();
    if (number >= MaxNumber)
        return;
    const long long m = static_cast<long long>(number) * 10 + (c - '0');
    if (m != 0 && m <= last)
        control->SetGotoLine(static_cast<int>(m));
}

} // namespace Inkwell
