/*
 * Default input handlers. All of them do nothing except MouseMove, which resets the cursor, and
 * RepeatedChar, which replays Char once for each repeat.
 */
#include "editor-control/view/CWindowInput.h"

#include "editor-control/view/IWindowArea.h"

namespace Inkwell {

CWindowInput::~CWindowInput() = default;

void CWindowInput::MouseDown(IWindowArea*, fw::TMouseButton, fw::TShiftState, int, int) {}

void CWindowInput::MouseUp(IWindowArea*, fw::TMouseButton, int, int) {}

void CWindowInput::MouseMove(IWindowArea* area, fw::TShiftState, int, int) {
    // An input that does not override this shows the default cursor over its area.
    area->SetCursor(fw::crDefault);
}

void CWindowInput::DoubleClick(IWindowArea*, fw::TMouseButton, int, int) {}

void CWindowInput::TripleClick(IWindowArea*, fw::TMouseButton, int, int) {}

void CWindowInput::MouseWheel(IWindowArea*, int, int, fw::TShiftState) {}

void CWindowInput::Timer(IWindowArea*) {}

void CWindowInput::CharCommand(fw::TShiftState, int) {}

void CWindowInput::KeyDown(int, fw::TShiftState) {}

void CWindowInput::Char(int, bool) {}

void CWindowInput::RepeatedChar(int character, bool shift, int repeat) {
    // A repeat of 3 calls Char three times; zero or a negative count calls it not at all.
    for (int i = 0; i < repeat; ++i)
        Char(character, shift);
}

void CWindowInput::FocusGained(IWindowArea*) {}

void CWindowInput::FocusLost(IWindowArea*) {}

} // namespace Inkwell
