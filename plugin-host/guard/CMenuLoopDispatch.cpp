/*
 * Deferred messages live in a file-level queue; each deferral posts a nudge to a hidden window,
 * and the nudge drains the queue oldest first through the framework's dispatcher. DispatchEarlier
 * drains it ahead of any other dispatch, except the hand-over of a deferred message itself. Stop
 * drains the rest directly. Defer fails until Start has made the window, because the nudge cannot
 * be posted without it.
 */
#include "plugin-host/guard/CMenuLoopDispatch.h"

#include "framework/Application.h"

#include <deque>

namespace {

constexpr UINT kNudge = WM_APP;

HWND window = nullptr;
std::deque<MSG> deferred;
// Set while a deferred message goes to the framework's dispatcher, until
// the guard's dispatch of it begins.
bool handingOver = false;

bool Nudge() {
    return window && PostMessageW(window, kNudge, 0, 0);
}

// Every deferred message, oldest first, including those deferred meanwhile.
void DispatchDeferred() {
    // The emptiness check is repeated so that messages deferred by a handler during this loop are
    // drained too. Popping before dispatch keeps a nested drain from dispatching the same message
    // again.
    while (!deferred.empty()) {
        MSG msg = deferred.front();
        deferred.pop_front();
        // While set, the guard's DispatchEarlier for this very message returns at once instead of
        // re-entering the drain. It is cleared afterwards in case the dispatcher never reached the
        // guard.
        handingOver = true;
        try {
            fw::Application().Dispatch(msg);
        } catch (...) {
            fw::HandleException();
        }
        handingOver = false;
    }
}

// A nudge carries no data and any nudge drains the whole queue. Later nudges for messages already
// dispatched find it empty and do nothing.
LRESULT CALLBACK NudgeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != kNudge)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    DispatchDeferred();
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
    handingOver = false;
    // What a menu's loop left behind is still dispatched, once.
    std::deque<MSG> left;
    // The queue is emptied before dispatching, and the window is already gone, so handlers run
    // here cannot add to it.
    left.swap(deferred);
    for (const MSG& msg : left)
        DispatchMessageW(&msg);
}

bool CMenuLoopDispatch::IsNudge(const MSG& msg) {
    return window && msg.hwnd == window;
}

bool CMenuLoopDispatch::Defer(const MSG& msg) {
    // The nudge is posted before the copy is stored. A failed post stores nothing, so the caller
    // leaves the message to the loop.
    if (!Nudge())
        return false;
    try {
        deferred.push_back(msg);
    } catch (...) {
        return false;
    }
    return true;
}

void CMenuLoopDispatch::DispatchEarlier() {
    if (handingOver) {
        handingOver = false;
        return;
    }
    DispatchDeferred();
}
