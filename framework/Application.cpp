#include "Application.h"

#include "Exception.h"
#include "FocusReturn.h"
#include "Form.h"
#include "Strings.h"
#include "base/TException.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <new>

namespace fw {

namespace {

int dispatchDepth = 0;

// Posted to the application window: show the exceptions handed over by
// HandleExceptionLater.
constexpr UINT WM_SHOW_DEFERRED_EXCEPTIONS = WM_APP + 0x3F01;

std::wstring ExceptionText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return AnsiToWide(e.Message());
    } catch (const tlib::TException& e) {
        return e.GetMessage();
    } catch (...) {
        return std::wstring();
    }
}

} // namespace

TDispatchScope::TDispatchScope() {
    ++dispatchDepth;
}

TDispatchScope::~TDispatchScope() {
    --dispatchDepth;
}

TDisabledTaskWindows::TDisabledTaskWindows(HWND except) : except(except) {
    EnumThreadWindows(GetCurrentThreadId(), &Visit, reinterpret_cast<LPARAM>(this));
}

TDisabledTaskWindows::~TDisabledTaskWindows() {
    Restore();
}

BOOL CALLBACK TDisabledTaskWindows::Visit(HWND window, LPARAM self) {
    auto* me = reinterpret_cast<TDisabledTaskWindows*>(self);
    if (window != me->except && IsWindowVisible(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        me->windows.push_back(window);
    }
    return TRUE;
}

void TDisabledTaskWindows::Restore() {
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsWindow(*it))
            EnableWindow(*it, TRUE);
    windows.clear();
}

void HandleException() noexcept {
    Application().HandleException();
}

void HandleExceptionLater() noexcept {
    Application().HandleExceptionLater();
}

TApplication& Application() {
    // Never destroyed: its windows must not be torn down while the DLL is
    // being unloaded at process exit.
    static TApplication* application = new TApplication;
    return *application;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
    if (handle)
        DestroyWindow(handle);
}

void TApplication::Initialize() {
    Handle();
}

HWND TApplication::Handle() {
    if (!handle) {
        static bool registered = false;
        HINSTANCE instance = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(&TApplication::WindowProc), &instance);
        if (!registered) {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = &TApplication::WindowProc;
            wc.hInstance = instance;
            wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
            wc.lpszClassName = L"TApplication";
            if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
                throw Exception("TApplication::Handle() - RegisterClassEx() failed");
            registered = true;
        }
        int x = GetSystemMetrics(SM_CXSCREEN) / 2;
        int y = GetSystemMetrics(SM_CYSCREEN) / 2;
        handle =
            CreateWindowExW(0, L"TApplication", AnsiToWide(title).c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            x, y, 0, 0, nullptr, nullptr, instance, nullptr);
        if (!handle)
            throw Exception("TApplication::Handle() - CreateWindowEx() failed");
    }
    return handle;
}

LRESULT CALLBACK TApplication::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    return Guarded([&]() -> LRESULT {
        TApplication& app = Application();
        switch (msg) {
        case WM_ACTIVATEAPP:
            app.SetAppActive(wParam != 0);
            break;
        case WM_CLOSE:
            if (app.mainForm)
                app.mainForm->Close();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_SHOW_DEFERRED_EXCEPTIONS:
            app.ShowDeferredExceptions();
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    });
}

void TApplication::SetTitle(const std::string& value) {
    title = value;
    if (handle)
        SetWindowTextW(handle, AnsiToWide(title).c_str());
}

void TApplication::FormCreated(TForm* form) {
    if (!mainForm)
        mainForm = form;
}

void TApplication::Run() {
    Initialize();
    if (showMainForm && mainForm && !terminated)
        mainForm->Show();
    while (!terminated)
        HandleMessage();
}

void TApplication::Terminate() {
    terminated = true;
    Wake();
}

void TApplication::Wake() {
    if (handle)
        PostMessageW(handle, WM_NULL, 0, 0);
}

void TApplication::HandleMessage() {
    ProcessDeferred();
    MSG msg;
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
        terminated = true;
        return;
    }
    if (got > 0)
        DispatchOne(msg);
    ProcessDeferred();
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated = true;
            break;
        }
        DispatchOne(msg);
    }
    ProcessDeferred();
}

void TApplication::DispatchOne(MSG& msg) {
    RunStep(msg, &TApplication::HandleOne, &msg);
}

// Everything the loop does with one message, in one step for the dispatcher.
void TApplication::HandleOne(void* message) {
    MSG& msg = *static_cast<MSG*>(message);
    TApplication& app = Application();
    try {
        TDispatchScope scope;
        if (app.IsPreProcessed(msg))
            return;
    } catch (...) {
        app.HandleException();
        return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void TApplication::Dispatch(const MSG& msg) {
    MSG copy = msg;
    RunStep(
        copy, [](void* message) { DispatchMessageW(static_cast<MSG*>(message)); }, &copy);
}

void TApplication::RunStep(const MSG& msg, void (*step)(void*), void* argument) {
    if (!dispatcher) {
        step(argument);
        return;
    }
    // Scopes in the abandoned frames never ended.
    const int depth = dispatchDepth;
    if (dispatcher(msg, step, argument))
        dispatchDepth = depth;
}

bool TApplication::IsPreProcessed(MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
        break;
    default:
        return false;
    }
    if (!msg.hwnd)
        return false;
    TForm* form = dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(msg.hwnd, GA_ROOT)));
    return form && form->PreProcessKey(msg);
}

void TApplication::ReleaseForm(TForm* form) {
    if (std::find(pendingFree.begin(), pendingFree.end(), form) == pendingFree.end())
        pendingFree.push_back(form);
    Wake();
}

void TApplication::ProcessDeferred() {
    if (dispatchDepth > 0)
        return;
    // One form at a time, taken from the list itself: freeing a form frees
    // the forms it owns, and those leave the list as they go
    // (FormDestroyed), so no freed form is met again. A form still in its
    // modal loop waits for a later pass.
    if (pendingFree.empty())
        return;
    // The input the window system has already queued is taken in first,
    // while the released windows still exist (hidden). Under Wine with a
    // window manager, the manager may just have asked such a window to take
    // the focus: when a box over a closing window goes away, it hands the
    // focus back to that window as the window hides. Wine passes the request
    // of a hidden window on to the active window; that of a destroyed one
    // is dropped, and then no window has the keyboard until a click.
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, 0);
    size_t next = 0;
    while (next < pendingFree.size()) {
        TForm* form = pendingFree[next];
        if (form->Modal()) {
            ++next;
            continue;
        }
        pendingFree.erase(pendingFree.begin() + static_cast<std::ptrdiff_t>(next));
        try {
            form->Free();
        } catch (...) {
            HandleException();
        }
        next = 0;
    }
}

void TApplication::FormDestroyed(TForm* form) {
    pendingFree.erase(std::remove(pendingFree.begin(), pendingFree.end(), form), pendingFree.end());
    if (mainForm == form)
        mainForm = nullptr;
}

void TApplication::DestroyForms() {
    DestroyComponents();
    mainForm = nullptr;
    terminated = false;
}

void TApplication::SetAppActive(bool value) {
    if (value == active)
        return;
    active = value;
    TNotifyEvent& event = value ? OnActivate : OnDeactivate;
    if (event)
        event(this);
}

void TApplication::HandleException() noexcept {
    try {
        ShowException(ExceptionText(std::current_exception()));
    } catch (...) {
        // Nothing more can be shown.
    }
}

void TApplication::HandleExceptionLater() noexcept {
    try {
        deferredExceptions.push_back(ExceptionText(std::current_exception()));
        if (!PostMessageW(Handle(), WM_SHOW_DEFERRED_EXCEPTIONS, 0, 0)) {
            // No message will come: show it now rather than never.
            ShowDeferredExceptions();
        }
    } catch (...) {
        // Nothing more can be shown.
    }
}

void TApplication::ShowDeferredExceptions() {
    // Taken out first: a box's own message loop may bring the next notice.
    std::vector<std::wstring> texts;
    texts.swap(deferredExceptions);
    for (const std::wstring& text : texts) {
        try {
            ShowException(text);
        } catch (...) {
            // The others are still shown.
        }
    }
}

void TApplication::ShowException(const std::wstring& text) {
    MessageBox(text, AnsiToWide(title), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, UINT flags) {
    return MessageBox(AnsiToWide(text), AnsiToWide(caption), flags);
}

int TApplication::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
    HWND owner = GetActiveWindow();
    if (!owner && mainForm && mainForm->HandleAllocated() && mainForm->Visible())
        owner = mainForm->Handle();
    return MessageBox(text, caption, flags, owner);
}

void TApplication::SetMessageBoxHandler(TMessageBoxHandler handler) {
    if (!handler) {
        messageBoxHandler = nullptr;
        return;
    }
    messageBoxHandler =
        [handler = std::move(handler)](const std::wstring& text, const std::wstring& caption,
                                       UINT flags, HWND) { return handler(text, caption, flags); };
}

int TApplication::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags,
                             HWND owner) {
    // Made first, so that it acts once the windows are enabled again.
    TFocusReturn focusReturn;
    if (messageBoxHandler) {
        // As the box would: the owner is disabled too.
        TDisabledTaskWindows disabled(nullptr);
        return messageBoxHandler(text, caption, flags, owner);
    }
    // The box disables its owner itself.
    TDisabledTaskWindows disabled(owner);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

std::wstring TApplication::ExeName() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (got == 0)
            throw Exception("TApplication::ExeName() - GetModuleFileName() failed");
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace fw
