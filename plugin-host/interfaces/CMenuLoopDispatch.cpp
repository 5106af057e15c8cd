/*
 * Holds the messages a menu's loop would dispatch in a queue and dispatches them later from a
 * message-only window's procedure. Defer appends the message and posts a nudge only when none is
 * pending. The nudge's handler clears that flag and dispatches the queue in order through the
 * framework's dispatcher. Stop destroys the window and dispatches any leftovers directly.
 */
#include "plugin-host/interfaces/CMenuLoopDispatch.h"

#include "framework/Application.h"

#include <deque>

namespace {

constexpr UINT kNudge = WM_APP;

HWND window = nullptr;
bool nudged = false;
std::deque<MSG> deferred;

LRESULT CALLBACK NudgeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kNudge)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // A deferred message whose handler runs a menu defers and nudges anew.
    nudged = false;
    while (!deferred.empty()) {
        MSG msg = deferred.front();
        deferred.pop_front();
        // An exception from one message goes to the framework's handler, so the rest of the queue
        // is still dispatched.
        try {
            fw::Application().Dispatch(msg);
        } catch (...) {
            fw::HandleException();
        }
    }
    return 0;
}

} // namespace

void CMenuLoopDispatch::Start() {
    if (window)
        return;
    HINSTANCE instance = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&NudgeProc), &instance);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &NudgeProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"QbMenuLoopDispatch";
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    window = CreateWindowW(L"QbMenuLoopDispatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           instance, nullptr);
}

void CMenuLoopDispatch::Stop() {
    if (window)
        DestroyWindow(window);
    window = nullptr;
    nudged = false;
    // What a menu's loop left behind is still dispatched, once.
    std::deque<MSG> left;
    left.swap(deferred);
    for (const MSG& msg : left)
        DispatchMessageW(&msg);
}

bool CMenuLoopDispatch::IsNudge(const MSG& msg) {
    return window && msg.hwnd == window;
}

bool CMenuLoopDispatch::Defer(const MSG& msg) {
    if (!window)
        return false;
    // One nudge serves every message deferred before its dispatch; when posting fails nothing is
    // kept and the loop must dispatch the message itself.
    if (!nudged && !PostMessageW(window, kNudge, 0, 0))
        return false;
    nudged = true;
    deferred.push_back(msg);
    return true;
}
