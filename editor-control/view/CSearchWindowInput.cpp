/*
 * Turns keys, characters and the wheel in the search bar into changes of the shared text search
 * and of the control's mode. Characters edit the search string through SetString. Ctrl commands
 * and Enter, F3 and Escape act on the search or the bar. The wheel moves the editor's view while
 * the keys stay with the bar.
 */
#include "CSearchWindowInput.h"

#include "base/TString.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CEditorWindowInput.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowArea.h"

#include <cwctype>

namespace Inkwell {

CSearchWindowInput::CSearchWindowInput(IInkEdit* control)
    : control(control), search(control->GetTextSearch()) {}

// Shift+wheel is ignored. With Ctrl each notch scrolls a page (the view height), otherwise the
// given lines. WheelTargetLine gets the top line, notches, step and line count, and the horizontal
// view stays as it is.
void CSearchWindowInput::MouseWheel(IWindowArea*, int notches, int lines, fw::TShiftState shift) {
    if (shift & fw::ssShift)
        return;
    CTextEditor* editor = control->GetTextEditor();
    const int perNotch = (shift & fw::ssCtrl) ? editor->GetViewHeight() : lines;
    const int line =
        WheelTargetLine(editor->GetViewY(), notches, perNotch, control->GetText()->GetLineCount());
    editor->SetViewPosition(editor->GetViewX(), line);
}

// Without Ctrl nothing happens, and control codes other than the three below are ignored.
void CSearchWindowInput::CharCommand(fw::TShiftState shift, int c) {
    if (!(shift & fw::ssCtrl))
        return;
    switch (c) {
    case 5: // Ctrl+E
        control->DisableSearch();
        break;
    case 7: // Ctrl+G
        control->ToggleGotoLineMode();
        break;
    case 10: // Ctrl+J
        search->SetCaseSensitive(!search->GetCaseSensitive());
        break;
    default:
        break;
    }
}

void CSearchWindowInput::KeyDown(int key, fw::TShiftState shift) {
    // Other modifier bits are masked off, so Alt+Enter acts as Enter. Ctrl or Ctrl+Shift with
    // Enter or F3 does nothing.
    const fw::TShiftState mods = shift & (fw::ssShift | fw::ssCtrl);
    switch (key) {
    case VK_RETURN:
    case VK_F3:
        if (mods == fw::ssShift)
            search->FindPrev();
        else if (mods == 0)
            search->FindNext();
        break;
    case VK_ESCAPE:
        control->DisableSearch();
        break;
    default:
        break;
    }
}

void CSearchWindowInput::RepeatedChar(int c, bool shift, int repeat) {
    // The string changes once (each change restarts the search).
    if (c == 8) {
        // Works on a copy, dropping up to repeat last characters and stopping early on an empty
        // string: "abc" with repeat 5 ends empty after three passes.
        tlib::TString s = search->GetString();
        for (int i = 0; i < repeat && !s.IsEmpty(); ++i)
            s = tlib::TString(static_cast<uint32_t>(s.Last()), s.GetData());
        search->SetString(s);
        return;
    }
    // Control codes, values beyond U+10FFFF and lone surrogate values are never added.
    if (c <= 31 || c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF))
        return;
    search->SetString(search->GetString() + tlib::TString(static_cast<int32_t>(c), repeat));
    // A shifted letter turns case sensitivity on, never off. Values above 0xFFFF are not tested as
    // letters.
    if (shift && c <= 0xFFFF && std::iswalpha(static_cast<wint_t>(c)))
        search->SetCaseSensitive(true);
}

void CSearchWindowInput::Char(int c, bool shift) {
    // Backspace on an empty string changes nothing, so no search restarts.
    if (c == 8) {
        const tlib::TString s = search->GetString();
        if (s.IsEmpty())
            return;
        // The last character goes whole, also when it is a surrogate pair.
        const int32_t last = s.Last();
        search->SetString(tlib::TString(static_cast<uint32_t>(last), s.GetData()));
        return;
    }
    if (c <= 31 || c >= 0x110000 || (c >= 0xD800 && c <= 0xDFFF))
        return;
    search->SetString(search->GetString() + tlib::TString(static_cast<int32_t>(c), 1));
    if (shift && c <= 0xFFFF && std::iswalpha(static_cast<wint_t>(c)))
        search->SetCaseSensitive(true);
}

} // namespace Inkwell
