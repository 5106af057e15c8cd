/*
 * These handlers turn the editor window's mouse, wheel, key and character events into calls on the
 * control's text editor. In edit mode, a left press places the cursor, captures the mouse and
 * starts a timer. Moving with the button held extends the selection, and each timer tick scrolls
 * when the pointer is past an edge. A release, a new press or lost focus ends the drag through
 * EndDrag. The pressed and dragging flags and the two overshoot totals are the state the handlers
 * share.
 */
#include "CEditorWindowInput.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/frames/IInkEdit.h"
#include "editor-control/view/IWindowArea.h"

#include <algorithm>
#include <exception>

namespace Inkwell {

namespace {
constexpr int MaxRepeatedTabs = 64;
}

// Adds up how far the pointer lies outside [0, size) across timer ticks and returns whole steps to
// scroll, with a negative result meaning backward. The total resets when the direction reverses
// and after each scroll, and the remainder is lost. A position inside the range leaves the total
// unchanged. Example: with size 100 and step 8, p = 104 adds 5 per tick; on the second tick the
// total is 10, which is more than 8, so the function returns 1.
int DragOvershootStep(int p, int size, int step, int& overshoot) {
    if (p < 0) {
        if (overshoot > 0)
            overshoot = 0;
        overshoot += p;
        // Example: with step 8, three ticks at p = -3 give a total of -9, and -9 / 8 truncates to
        // -1.
        if (-overshoot > step) {
            const int steps = overshoot / step;
            overshoot = 0;
            return steps;
        }
    } else if (p >= size) {
        if (overshoot < 0)
            overshoot = 0;
        overshoot += p - size + 1;
        if (overshoot > step) {
            const int steps = overshoot / step;
            overshoot = 0;
            return steps;
        }
    }
    return 0;
}

int WheelTargetLine(int line, int notches, int linesPerNotch, int lineCount) {
    // The sum is taken in long long so that a large notch count times lines per notch cannot
    // overflow before the clamp.
    long long target = static_cast<long long>(line) +
                       static_cast<long long>(notches) * static_cast<long long>(linesPerNotch);
    const long long last = std::max(lineCount - 1, 0);
    target = std::max(0LL, std::min(target, last));
    return static_cast<int>(target);
}

CEditorWindowInput::CEditorWindowInput(IInkEdit* control)
    : control(control), editor(control->GetTextEditor()) {}

bool CEditorWindowInput::Editing() const {
    return control->GetEditMode() == INKEditMode_Edit;
}

void CEditorWindowInput::EndDrag(IWindowArea* area) {
    if (!dragging)
        return;
    // The flag is cleared first so that a rethrow below cannot leave a drag marked as active. Both
    // cleanup steps run even if the first one throws, and the first failure is the one rethrown.
    dragging = false;
    std::exception_ptr failure;
    try {
        area->KillTimer();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (area->HasMouseCapture())
            area->ReleaseMouse();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CEditorWindowInput::MouseDown(IWindowArea* area, fw::TMouseButton button,
                                   fw::TShiftState shift, int x, int y) {
    // A drag whose release never arrived ends before anything else.
    EndDrag(area);
    // Presses left of the window or in its last column are ignored. Below, x is shifted by one
    // before conversion, so x = 1 maps to point 0.
    if (x < 0 || x >= area->GetWidth() - 1)
        return;
    // The press is recorded even for other buttons or outside edit mode; MouseMove uses this flag
    // to tell whether a drag began in the text.
    pressed = true;
    if (button != fw::mbLeft || !Editing())
        return;
    int cell = 0, line = 0;
    editor->PointToLocation(x - 1, y, &cell, &line, editor->GetOverwrite() ? 1 : 0);
    editor->MoveCursor(cell, line, (shift & fw::ssShift) != 0);
    horzOvershoot = 0;
    vertOvershoot = 0;
    // The mouse is captured before the timer starts. If SetTimer throws, the capture is released
    // and dragging stays false, so a later EndDrag does nothing.
    area->CaptureMouse();
    try {
        area->SetTimer(DragTimerMs);
    } catch (...) {
        area->ReleaseMouse();
        throw;
    }
    dragging = true;
}

void CEditorWindowInput::MouseUp(IWindowArea* area, fw::TMouseButton, int, int) {
    pressed = false;
    EndDrag(area);
}

void CEditorWindowInput::FocusLost(IWindowArea* area) {
    pressed = false;
    EndDrag(area);
}

void CEditorWindowInput::MouseMove(IWindowArea* area, fw::TShiftState shift, int x, int y) {
    if ((shift & fw::ssLeft) && Editing()) {
        const int w = area->GetWidth(), h = area->GetHeight();
        // The point is clamped into the text area so that a pointer beyond an edge still selects
        // up to the edge; scrolling is left to Timer.
        x = std::max(std::min(x, w - 2), 1);
        y = std::max(std::min(y, h - 1), 0);
        int cell = 0, line = 0;
        editor->PointToLocation(x - 1, y, &cell, &line, editor->GetOverwrite() ? 1 : 0);
        if (!pressed) {
            // The drag began elsewhere (in the margin): the selection starts
            // at the first point reached in the text.
            pressed = true;
            int ip = editor->CellToIP(cell, line, false);
            if (ip < 0)
                ip = editor->CellToNearestIP(cell, line);
            editor->SelectionStart(ip, line);
        } else if (editor->GetSelState() == 0) {
            int ip = editor->GetCursorIP();
            if (ip < 0) // the cursor stands inside a tab
                ip = editor->CellToNearestIP(editor->GetCursorX(), editor->GetCursorY());
            editor->SelectionStart(ip, editor->GetCursorY());
        }
        editor->MoveCursor(cell, line, true);
    }
    // The I-beam cursor is set on every move, whether or not a drag is under way.
    area->SetCursor(fw::crIBeam);
}

void CEditorWindowInput::DoubleClick(IWindowArea*, fw::TMouseButton, int, int) {
    if (Editing())
        editor->SelectWord();
}

void CEditorWindowInput::TripleClick(IWindowArea*, fw::TMouseButton, int, int) {
    if (Editing())
        editor->SelectLine();
}

void CEditorWindowInput::Timer(IWindowArea* area) {
    const fw::TPoint p = area->GetCursorPos();
    const int w = area->GetWidth(), h = area->GetHeight();
    // Positions are kept in long long so that adding the step counts cannot overflow before they
    // are clamped.
    long long column = editor->GetViewX();
    long long line = editor->GetViewY();
    column += DragOvershootStep(p.X, w, HorzDragStep, horzOvershoot);
    line += DragOvershootStep(p.Y, h, VertDragStep, vertOvershoot);
    const int lineCount = control->GetText()->GetLineCount();
    column = std::max(column, 0LL);
    line = std::max(line, 0LL);
    // The line is kept within [0, lineCount - 1], and at 0 when the text has no lines.
    if (line >= lineCount)
        line = std::max(lineCount - 1, 0);
    // The cap keeps the column within int range for the cast below.
    column = std::min(column, 0x3FFFFFFFLL);
    editor->SetViewPosition(static_cast<int>(column), static_cast<int>(line));
}

void CEditorWindowInput::MouseWheel(IWindowArea*, int notches, int lines, fw::TShiftState shift) {
    const int lineCount = control->GetText()->GetLineCount();
    // With Shift, the wheel moves the cursor by one line per notch instead of scrolling, and the
    // selection is not extended.
    if (shift & fw::ssShift) {
        long long line = static_cast<long long>(editor->GetCursorY()) + notches;
        line = std::max(0LL, std::min(line, static_cast<long long>(lineCount)));
        editor->MoveCursor(-1, static_cast<int>(line), false);
        return;
    }
    // With Ctrl, each notch scrolls a whole view height.
    const int perNotch = (shift & fw::ssCtrl) ? editor->GetViewHeight() : lines;
    const int line = WheelTargetLine(editor->GetViewY(), notches, perNotch, lineCount);
    editor->SetViewPosition(editor->GetViewX(), line);
}

void CEditorWindowInput::CharCommand(fw::TShiftState shift, int c) {
    const bool withShift = (shift & fw::ssShift) != 0;
    // Ctrl takes precedence: a code under Ctrl never reaches the Alt bracket commands. Codes with
    // no case are ignored.
    if (shift & fw::ssCtrl) {
        switch (c) {
        case 1: // Ctrl+A, Ctrl+Shift+A
            if (!withShift)
                editor->SelectAll();
            else if (editor->IsSelectionNonEmpty())
                editor->SelectionClear();
            break;
        case 8: // Ctrl+H
            // Ctrl+H scrolls back to column 0 and does nothing when the view is already there.
            if (editor->GetViewX() != 0)
                editor->SetViewPosition(0, editor->GetViewY());
            break;
        case 24: // Ctrl+X
            editor->Cut();
            break;
        case 3: // Ctrl+C
            editor->CopySelection();
            break;
        case 22: // Ctrl+V, Ctrl+Shift+V
            editor->Paste(withShift);
            break;
        case 5: // Ctrl+E
            control->EnableSearch();
            break;
        case 7: // Ctrl+G
            control->ToggleGotoLineMode();
            break;
        case 26: // Ctrl+Z, Ctrl+Shift+Z
            if (withShift)
                editor->Redo();
            else
                editor->Undo();
            break;
        default:
            break;
        }
        return;
    }
    if (shift & fw::ssAlt) {
        switch (c) {
        case '[':
            editor->CursorPrevBracket(false);
            break;
        case '{':
            editor->CursorPrevBracket(true);
            break;
        case ']':
            editor->CursorNextBracket(false);
            break;
        case '}':
            editor->CursorNextBracket(true);
            break;
        default:
            break;
        }
    }
}

void CEditorWindowInput::KeyDown(int key, fw::TShiftState shift) {
    const bool sel = (shift & fw::ssShift) != 0;
    const bool ctrl = (shift & fw::ssCtrl) != 0;
    // mods leaves out Alt, so these cases match the same way whether or not Alt is held.
    const fw::TShiftState mods = shift & (fw::ssShift | fw::ssCtrl);
    switch (key) {
    case VK_LEFT:
    case VK_RIGHT: {
        // Directions are passed as numbers: 0 is left, 1 right, 2 up and 3 down.
        const int dir = key == VK_LEFT ? 0 : 1;
        if (ctrl)
            editor->CursorMoveWord(dir, sel);
        else
            editor->CursorMove(dir, sel);
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        const int dir = key == VK_UP ? 2 : 3;
        if (ctrl)
            editor->ScrollLine(dir, sel);
        else
            editor->CursorMove(dir, sel);
        break;
    }
    case VK_HOME:
        if (ctrl)
            editor->CursorTextStart(sel);
        else
            editor->CursorHome(sel);
        break;
    case VK_END:
        if (ctrl)
            editor->CursorTextEnd(sel);
        else
            editor->CursorEnd(sel);
        break;
    case VK_PRIOR:
        if (ctrl)
            editor->CursorViewTop(sel);
        else
            editor->CursorPageUp(sel);
        break;
    case VK_NEXT:
        if (ctrl)
            editor->CursorViewBottom(sel);
        else
            editor->CursorPageDown(sel);
        break;
    case VK_INSERT:
        if (mods == 0)
            editor->SetOverwrite(!editor->GetOverwrite());
        else if (mods == fw::ssCtrl)
            editor->CopySelection();
        else
            editor->Paste(ctrl);
        break;
    case VK_DELETE:
        if (mods == 0 || mods == fw::ssCtrl) {
            if (editor->IsSelectionNonEmpty())
                editor->RemoveSelectedText();
            else
                editor->DeleteChar(ctrl);
        } else if (mods == fw::ssShift) {
            editor->Cut();
        } else {
            // This branch is reached only by Ctrl+Shift+Delete.
            editor->DeleteLines();
        }
        break;
    case VK_F3:
        // With Ctrl held, F3 does nothing.
        if (mods == 0 || mods == fw::ssShift)
            control->EnableSearch(sel);
        break;
    case VK_RETURN:
        if (mods == 0)
            editor->NewLine();
        else if (mods == fw::ssCtrl)
            editor->BreakLine();
        else if (editor->IsSelectionNonEmpty())
            editor->IsolateSelection(ctrl);
        else
            editor->OpenLine(ctrl);
        break;
    case VK_TAB:
        // Only Ctrl+Tab inserts a tab character here; other Tab presses are left to Char.
        if (mods == fw::ssCtrl)
            editor->TypeChar(9);
        break;
    case VK_BACK:
        // Shift+Backspace joins the line with the previous one instead of deleting a character.
        if (sel)
            editor->JoinPrevLine(ctrl);
        else
            editor->Backspace(ctrl);
        break;
    default:
        break;
    }
}

void CEditorWindowInput::RepeatedChar(int c, bool shift, int repeat) {
    switch (c) {
    // Backspace and carriage return do nothing here; the VK_BACK and VK_RETURN cases of KeyDown
    // carry those edits.
    case 8:
    case 13:
        break;
    // Example: a repeat count of 200 gives 64 separate indent steps.
    case 9:
        // Each Tab indents once more; more than a screen's width of them
        // is no use to anyone and would be thousands of edits.
        for (int i = 0; i < std::min(repeat, MaxRepeatedTabs); ++i)
            Char(c, shift);
        break;
    default:
        // Other characters are typed once, with the count passed through, rather than one call per
        // repetition.
        editor->TypeChar(c, repeat);
        break;
    }
}

void CEditorWindowInput::Char(int c, bool shift) {
    switch (c) {
    case 8:
    case 13:
        break;
    case 9:
        // With a line selection, Tab indents or unindents the selected lines; otherwise it acts on
        // the current line only.
        if (editor->IsLineSelection()) {
            if (shift)
                editor->UnindentSelection();
            else
                editor->IndentSelection();
        } else if (shift) {
            editor->UnindentLine();
        } else {
            editor->IndentLine();
        }
        break;
    default:
        editor->TypeChar(c);
        break;
    }
}

} // namespace Inkwell
