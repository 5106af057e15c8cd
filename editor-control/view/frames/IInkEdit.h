// The services that the objects of the editor control call on the control
// that owns them. The controller (CINKControl) is the only implementation;
// every other object holds a borrowed pointer given to it at construction or
// initialisation and never deletes it.
//
// The engine, the undo manager and the search fire the component's events,
// open the clipboard and reach their sibling objects through it; the window
// objects use it for timers, the mouse cursor, the edit mode and the bars.
// Siblings are reached only through the getters (slots 17 to 21); the
// returned pointers are borrowed.
//
// The slot order is part of the contract inside the control library: keep
// it, and add nothing before the destructor.
#pragma once

namespace Inkwell {

class CRenderer;
class CText;
class CTextEditor;
class CTextRenderer;
class CTextSearch;

// The control's mode. Crosses the library boundary (edit-mode event, mode
// query), so its size is fixed at one byte.
enum INKEditMode : unsigned char {
    INKEditMode_Edit = 0,    // editing the text
    INKEditMode_Search = 1,  // the search bar is open
    INKEditMode_GotoLine = 2 // the go-to-line bar is open
};

class IInkEdit {
public:
    // 0: fires OnCursorMove with (line, insert point or -1 inside a tab, cell).
    virtual void NotifyCursorMove(int y, int ip, int x) = 0;
    // 1: fires OnChangedChange with the engine's current change flags.
    virtual void NotifyChangedChange() = 0;
    // 2: fires OnEditModeChange.
    virtual void NotifyEditModeChange(INKEditMode mode) = 0;
    // 3: fires OnUndoStateChange.
    virtual void NotifyUndoStateChange(bool canUndo, bool canRedo) = 0;
    // 4: opens or closes the go-to-line bar.
    virtual void ToggleGotoLineMode() = 0;
    // 5: the number typed in the go-to-line bar.
    virtual int GetGotoLine() = 0;
    // 6: stores the number; a nonzero number moves view and cursor to line
    // number - 1.
    virtual void SetGotoLine(int number) = 0;
    // 7: opens the clipboard for the component's window. Answers true when it
    // FAILED (the control has then shown its own message), false when the
    // clipboard is open and must be closed by the caller.
    virtual bool OpenClipboard() = 0;
    // 8: opens the search bar with a new, empty search.
    virtual void EnableSearch() = 0;
    // 9: opens the search bar and repeats the last search in a direction.
    virtual void EnableSearch(bool backwards) = 0;
    // 10: closes the search bar.
    virtual void DisableSearch() = 0;
    // 11: starts the component's timer (always identifier 1) and answers it.
    virtual unsigned int SetTimer(unsigned int milliseconds, unsigned int timerId) = 0;
    // 12: stops the timer.
    virtual void KillTimer(unsigned int timerId) = 0;
    // 13: whether a modify block is open.
    virtual bool IsModifyBlock() = 0;
    // 14: the component's colour (the framework's colour value).
    virtual unsigned int GetColor() = 0;
    // 15: sets the component's mouse cursor (the framework's cursor value).
    virtual void SetCursor(int cursor) = 0;
    // 16: a yes/no state the component framework keeps for the component;
    // the painter fades the text when it is false.
    virtual bool QueryComponentState() = 0;
    // 17..21: the sibling objects, owned by the controller.
    virtual CRenderer* GetRenderer() = 0;
    virtual CTextEditor* GetTextEditor() = 0;
    virtual CTextRenderer* GetTextRenderer() = 0;
    virtual CTextSearch* GetTextSearch() = 0;
    virtual CText* GetText() = 0;
    // 22: the current mode.
    virtual INKEditMode GetEditMode() = 0;

    virtual ~IInkEdit() = default;
};

} // namespace Inkwell
