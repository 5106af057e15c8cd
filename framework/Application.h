// The application object: one per process (it lives in Framework.dll), so
// every module shares its title, its exception display, its forms and its
// message loop.
//
// Message loop. Run pumps until Terminate (the main form's close calls it);
// ShowModal runs nested loops through HandleMessage. Before a key message is
// dispatched, the form that holds its window gets it first: menu short-cuts,
// then key preview, then the dialog keys (Tab, Enter for the default button,
// Esc for the cancel button, Alt+mnemonic). A dispatcher (SetDispatcher)
// runs every step of the loop that handles one message: the pre-processing
// (which sends the focus window WM_GETDLGCODE and runs a short-cut's
// command), TranslateMessage and DispatchMessageW, all in one call; when it
// says that the handling was abandoned half-way (a fault ended it), the
// loop's own count of dispatch on the stack is put back.
//
// Deferred free. A form closed with caFree is released: hidden at once and
// freed when a message loop next runs with no framework window procedure on
// the stack (TDispatchScope counts them), so never under a handler that is
// still running.
//
// Exceptions. No exception may cross a Win32 frame. Every framework window
// procedure, the loop's own key handling and the timers catch everything and
// call HandleException, which shows the text in a message box captioned with
// the title: a fw::Exception's 8-bit message, a tlib::TException's wide
// message, an empty text for anything else. Code with window procedures of
// its own wraps them in Guarded. Code that must return before anything is
// shown (a hook inside a system dialog) calls HandleExceptionLater instead:
// the same text goes to the same display when the application window's next
// message runs.
//
// Message boxes go through MessageBox: the owner is the active window unless
// the caller names one, and the program's other top-level windows are
// disabled while the box is up; afterwards the window that was active gets
// the activation and its focus back (TFocusReturn). Tests install a handler
// (SetMessageBoxHandler) that answers instead of a box; a handler that takes
// an owner is told the window the box would have been owned by.
#pragma once

#include "Component.h"
#include "Event.h"
#include "base/WinApi.h"

#include <functional>
#include <string>
#include <vector>

namespace fw {

class TForm;

using TMessageBoxHandler =
    std::function<int(const std::wstring& text, const std::wstring& caption, UINT flags)>;
using TOwnedMessageBoxHandler = std::function<int(
    const std::wstring& text, const std::wstring& caption, UINT flags, HWND owner)>;
// Runs step(argument), the handling of `msg` (its pre-processing and
// dispatch, or its dispatch alone); true when it was abandoned half-way.
using TDispatcher = bool (*)(const MSG& msg, void (*step)(void*), void* argument);

// Counts framework dispatch on the stack (window procedures, key handling).
class FW_API TDispatchScope {
public:
    TDispatchScope();
    ~TDispatchScope();
    TDispatchScope(const TDispatchScope&) = delete;
    TDispatchScope& operator=(const TDispatchScope&) = delete;
};

// Disables every enabled, visible top-level window of this thread except one
// and enables them again on Restore or destruction (app-modal boxes and
// dialogs).
class FW_API TDisabledTaskWindows {
public:
    explicit TDisabledTaskWindows(HWND except);
    ~TDisabledTaskWindows();
    void Restore();
    TDisabledTaskWindows(const TDisabledTaskWindows&) = delete;
    TDisabledTaskWindows& operator=(const TDisabledTaskWindows&) = delete;

private:
    static BOOL CALLBACK Visit(HWND window, LPARAM self);
    HWND except;
    std::vector<HWND> windows;
};

// Shows the exception being handled; call it inside a catch block.
FW_API void HandleException() noexcept;
// Takes the text of the exception being handled now and shows it when the
// application window's next message runs; call it inside a catch block.
FW_API void HandleExceptionLater() noexcept;

// Runs f under a dispatch scope and shows any exception; the result of f, or
// resultOnError after an exception. For window procedures of one's own:
//     return fw::Guarded([&] { return Handle(hwnd, msg, wp, lp); });
template <class F> LRESULT Guarded(F&& f, LRESULT resultOnError = 0) noexcept {
    try {
        TDispatchScope scope;
        return f();
    } catch (...) {
        HandleException();
        return resultOnError;
    }
}

class FW_API TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // Creates the application window (also done by Handle and Run).
    void Initialize();

    const std::string& Title() const { return title; }
    void SetTitle(const std::string& value);

    // The hidden top-level application window, class "TApplication", titled
    // with Title; owner of the forms that have no owner form.
    HWND Handle();

    // Creates a form owned by the application; the first becomes the main
    // form.
    template <class T, class... A> void CreateForm(T*& reference, A&&... args) {
        reference = new T(this, std::forward<A>(args)...);
        FormCreated(reference);
    }
    TForm* MainForm() const { return mainForm; }
    bool ShowMainForm() const { return showMainForm; }
    void SetShowMainForm(bool value) { showMainForm = value; }

    void Run();
    void Terminate();
    bool Terminated() const { return terminated; }
    // Waits for one message and dispatches it.
    void HandleMessage();
    // Dispatches every waiting message.
    void ProcessMessages();
    // Null: DispatchMessageW.
    void SetDispatcher(TDispatcher value) { dispatcher = value; }
    // Dispatches one message that is already translated, through the
    // dispatcher (for message loops that are not the framework's own).
    void Dispatch(const MSG& msg);

    void HandleException() noexcept;
    void HandleExceptionLater() noexcept;
    void ShowException(const std::wstring& text);

    int MessageBox(const std::string& text, const std::string& caption, UINT flags);
    int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags);
    // A box owned by `owner` (null: a box without an owner).
    int MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags, HWND owner);
    void SetMessageBoxHandler(TMessageBoxHandler handler);
    void SetMessageBoxHandler(TOwnedMessageBoxHandler handler) {
        messageBoxHandler = std::move(handler);
    }
    void SetMessageBoxHandler(std::nullptr_t) { messageBoxHandler = nullptr; }

    // The program's full path.
    std::wstring ExeName() const;

    bool Active() const { return active; }
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;

    // Frees every form the application owns and forgets the main form; a
    // later Run starts afresh.
    void DestroyForms();

    // For the framework's classes.
    void ReleaseForm(TForm* form);
    void FormDestroyed(TForm* form);
    void SetAppActive(bool value);

private:
    void FormCreated(TForm* form);
    void DispatchOne(MSG& msg);
    static void HandleOne(void* msg);
    void RunStep(const MSG& msg, void (*step)(void*), void* argument);
    bool IsPreProcessed(MSG& msg);
    void ProcessDeferred();
    void Wake();
    void ShowDeferredExceptions();
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

    std::string title;
    HWND handle = nullptr;
    TForm* mainForm = nullptr;
    bool showMainForm = true;
    bool terminated = false;
    bool active = false;
    std::vector<TForm*> pendingFree;
    std::vector<std::wstring> deferredExceptions;
    TOwnedMessageBoxHandler messageBoxHandler;
    TDispatcher dispatcher = nullptr;
};

// The process's application object.
FW_API TApplication& Application();

} // namespace fw
