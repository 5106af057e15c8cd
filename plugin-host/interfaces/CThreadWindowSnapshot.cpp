#include "plugin-host/interfaces/CThreadWindowSnapshot.h"

#include "plugin-host/interfaces/CPluginModules.h"

#include "framework/Control.h"
#include "framework/FocusReturn.h"

#include <algorithm>

namespace {

// The class atoms of the system's dialog and menu windows.
constexpr DWORD kDialogAtom = 32770;
constexpr DWORD kMenuAtom = 32768;

BOOL CALLBACK Collect(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// The thread's top-level windows, and with `messageOnly` its message-only
// windows too.
std::vector<HWND> ThreadWindows(bool messageOnly) {
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(&windows));
    if (messageOnly) {
        for (HWND window = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); window;
             window = FindWindowExW(HWND_MESSAGE, window, nullptr, nullptr))
            if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
                windows.push_back(window);
    }
    return windows;
}

// The window and every window inside it.
std::vector<HWND> Subtree(HWND window) {
    std::vector<HWND> windows{window};
    EnumChildWindows(window, &Collect, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

bool HasAtom(HWND window, DWORD atom) {
    return GetClassLongW(window, GCW_ATOM) == atom;
}

// The procedures as the window's own character set stores them (asked in
// the other one, the system hands back a translating handle instead).
const void* Procedure(HWND window) {
    return reinterpret_cast<const void*>(IsWindowUnicode(window)
                                             ? GetWindowLongPtrW(window, GWLP_WNDPROC)
                                             : GetWindowLongPtrA(window, GWLP_WNDPROC));
}

const void* DialogProcedure(HWND window) {
    if (!HasAtom(window, kDialogAtom))
        return nullptr;
    return reinterpret_cast<const void*>(IsWindowUnicode(window)
                                             ? GetWindowLongPtrW(window, DWLP_DLGPROC)
                                             : GetWindowLongPtrA(window, DWLP_DLGPROC));
}

bool IsFramework(HWND window) {
    return fw::TControl::FromHandle(window) != nullptr;
}

// Nothing of the window and of the windows inside it runs code of anyone
// but the system any more.
void Neutralise(HWND window, bool frameworkThread) {
    for (HWND inner : Subtree(window)) {
        if (frameworkThread && IsFramework(inner))
            continue;
        if (HasAtom(inner, kDialogAtom)) {
            SetWindowLongPtrW(inner, DWLP_DLGPROC, 0);
            SetWindowLongPtrW(inner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefDlgProcW));
        } else {
            SetWindowLongPtrW(inner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
        }
    }
}

void NeutraliseAndDestroy(const std::vector<HWND>& doomed, bool frameworkThread) {
    for (HWND window : doomed)
        if (IsWindow(window))
            Neutralise(window, frameworkThread);
    for (HWND window : doomed)
        if (IsWindow(window))
            DestroyWindow(window);
}

} // namespace

CThreadWindowSnapshot::CThreadWindowSnapshot() : active(GetActiveWindow()), focus(GetFocus()) {
    std::vector<HWND> now = ThreadWindows(false);
    windows.reserve(now.size());
    for (HWND window : now)
        windows.push_back(SWindow{window, IsWindowEnabled(window) != FALSE});
}

HMODULE CThreadWindowSnapshot::PluginOf(HWND window) {
    HMODULE module = CPluginModules::Find(Procedure(window));
    return module ? module : CPluginModules::Find(DialogProcedure(window));
}

void CThreadWindowSnapshot::DestroyWindowsOf(HMODULE module, bool frameworkThread) {
    if (!module)
        return;
    std::vector<HWND> doomed;
    for (HWND top : ThreadWindows(true)) {
        for (HWND window : Subtree(top)) {
            if (PluginOf(window) != module)
                continue;
            if (frameworkThread && IsFramework(window))
                SetWindowLongPtrW(window, GWLP_WNDPROC,
                                  reinterpret_cast<LONG_PTR>(&fw::TControl::MainWndProc));
            else
                doomed.push_back(window);
        }
    }
    NeutraliseAndDestroy(doomed, frameworkThread);
}

void CThreadWindowSnapshot::Restore(HMODULE faulted) const {
    // A menu loop that was left half-way: its mode ends before its windows
    // go.
    EndMenu();
    if (GetCapture())
        ReleaseCapture();
    DestroyWindowsOf(faulted);
    std::vector<HWND> doomed;
    for (HWND window : ThreadWindows(false)) {
        bool known = std::any_of(windows.begin(), windows.end(),
                                 [&](const SWindow& noted) { return noted.window == window; });
        if (known || IsFramework(window))
            continue;
        // A window of another plug-in, made in a call of its own that
        // ended normally, is its own business.
        HMODULE plugin = PluginOf(window);
        if (plugin && plugin != faulted)
            continue;
        // The system makes hidden helper windows of its own on first use
        // (the input method's): only windows that could be seen or that
        // run a loop or code of the faulted plug-in go.
        if (IsWindowVisible(window) || HasAtom(window, kDialogAtom) || HasAtom(window, kMenuAtom) ||
            plugin)
            doomed.push_back(window);
    }
    NeutraliseAndDestroy(doomed, true);
    for (const SWindow& noted : windows)
        if (noted.enabled && IsWindow(noted.window) && !IsWindowEnabled(noted.window))
            EnableWindow(noted.window, TRUE);
    fw::TFocusReturn(active, focus).Restore();
}
