// CRenderer: the window services of the editor control on the component's
// window: invalidation, scrolling of window pixels, immediate update, the
// caret, the mouse position, cursor and capture, and the component's
// drawing canvas (where the editing engine measures its cell).
//
// Every call is checked; a failure raises fw::Exception naming the method
// and the system call. Caret calls that fail in the system are passed to
// Report instead (which only hands them to the report hook) and the method
// goes on as if the call had succeeded: the caret's flags, size and position
// follow the requests, not the system.
//
// The caret: not created -> CreateCaret -> created and hidden -> ShowCaret
// -> shown -> HideCaret -> hidden -> DestroyCaret -> not created. The
// window system allows one caret per thread; the control keeps at most one.
// SetCaretXSize clears the flags as soon as the old caret is destroyed, so
// a failing re-creation leaves "not created" behind.
//
// The focus flag is kept by the window layout (set at the start of its
// focus gain, cleared at the start of its focus loss); the editor painter
// creates the caret only while it is set.
//
// Rectangles arrive inclusive (RectLib) and go to the system exclusive.
// User-interface thread only.
#pragma once

#include "base/WinApi.h"
#include "editor-control/view/frames/CRect.h"
#include "editor-control/view/frames/CRectArea.h"
#include "framework/Rect.h"

#include <functional>
#include <string>

namespace Inkwell {

class ICanvas;
class IInkEdit;
class IWindowSystem;

class CRenderer {
public:
    // With the real window system.
    CRenderer();
    // With another window system (borrowed; tests).
    explicit CRenderer(IWindowSystem* system);
    CRenderer(const CRenderer&) = delete;
    CRenderer& operator=(const CRenderer&) = delete;

    // The canvas is borrowed: the component's canvas (wrapped in CGdiCanvas).
    void Initialise(IInkEdit* control, HWND window, ICanvas* canvas);
    HWND GetWindow() const { return window; }

    void InvalidateRect(const RectLib::CRect& rect);
    // Rectangle by rectangle; an empty region makes no call.
    void InvalidateRegion(const RectLib::CRectArea& region);
    // Moves the window pixels of source by (dx, dy) within clip; what the
    // scroll uncovers is invalidated.
    void ScrollWindow(int dx, int dy, const RectLib::CRect& source, const RectLib::CRect& clip);
    void UpdateWindow();

    void CreateCaret(int width, int height);
    void DestroyCaret();
    bool IsCaretCreated() const { return caretCreated; }
    bool IsCaretShown() const { return caretCreated && caretShown; }
    void SetCaretPos(int x, int y);
    void ShowCaret();
    void HideCaret();
    fw::TPoint GetCaretPos();
    void RefreshCaret();
    void SetCaretXSize(int width);
    int GetCaretWidth() const { return caretWidth; }

    // The component's mouse cursor (IInkEdit::SetCursor).
    void SetCursor(int cursor);
    // Mouse position in client pixels.
    fw::TPoint GetCursorPos();
    void CaptureMouse();
    void ReleaseMouse();

    ICanvas* GetCanvas() const { return canvas; }

    void SetFocused(bool focused) { hasFocus = focused; }
    bool HasFocus() const { return hasFocus; }

    // Receives the reported caret failures (by default nobody does).
    void SetReportHook(std::function<void(const std::string&)> hook) {
        reportHook = std::move(hook);
    }

private:
    void Report(const std::string& message);
    void RequireCaret(const char* method) const;
    void RequireShown(const char* method) const;

    IWindowSystem* system;
    IInkEdit* control = nullptr;
    HWND window = nullptr;
    ICanvas* canvas = nullptr;
    bool caretCreated = false;
    bool caretShown = false;
    int caretWidth = 0;
    int caretHeight = 0;
    int caretX = 0;
    int caretY = 0;
    bool hasFocus = false;
    std::function<void(const std::string&)> reportHook;
};

} // namespace Inkwell
