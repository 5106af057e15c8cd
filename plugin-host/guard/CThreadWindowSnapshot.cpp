#include "plugin-host/guard/CThreadWindowSnapshot.h"

#include "plugin-host/guard/CPluginModules.h"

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

// The folder of the system's libraries (and the one of its 32-bit libraries
// on a 64-bit system), with a trailing backslash.
bool InFolder(const wchar_t* path, UINT(WINAPI* folderOf)(LPWSTR, UINT)) {
    wchar_t folder[MAX_PATH];
    UINT length = folderOf(folder, MAX_PATH - 1);
    if (length == 0 || length >= MAX_PATH - 1)
        return false;
    if (folder[length - 1] != L'\\')
        folder[length++] = L'\\';
    folder[length] = 0;
    return CompareStringOrdinal(path, static_cast<int>(length), folder, static_cast<int>(length),
                                TRUE) == CSTR_EQUAL &&
           lstrlenW(path) > static_cast<int>(length);
}

// Code of a library of the system's own (the procedures of its menus,
// dialogs and controls, which must see their windows go to clean up).
bool IsSystemCode(const void* address) {
    HMODULE module = nullptr;
    if (!address || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                            GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                        static_cast<LPCWSTR>(address), &module))
        return false;
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    return InFolder(path, &GetSystemDirectoryW) || InFolder(path, &GetSystemWow64DirectoryW);
}

// Nothing of the window and of the windows inside it runs code of anyone
// but the system any more: a procedure that is not the system's own becomes
// DefWindowProcW (a dialog's DefDlgProcW, and its dialog procedure none).
void Neutralise(HWND window, bool frameworkThread) {
    for (HWND inner : Subtree(window)) {
        if (frameworkThread && IsFramework(inner))
            continue;
        bool dialog = HasAtom(inner, kDialogAtom);
        if (dialog && !IsSystemCode(DialogProcedure(inner)))
            SetWindowLongPtrW(inner, DWLP_DLGPROC, 0);
        if (!IsSystemCode(Procedure(inner)))
            SetWindowLongPtrW(inner, GWLP_WNDPROC,
                              reinterpret_cast<LONG_PTR>(dialog ? &DefDlgProcW : &DefWindowProcW));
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

CThreadWindowSnapshot::CThreadWindowSnapshot(bool take) : taken(take) {
    if (!take)
        return;
    // The active window and the focus in one call into the system.
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (GetGUIThreadInfo(GetCurrentThreadId(), &info)) {
        active = info.hwndActive;
        focus = info.hwndFocus;
    }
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
    if (!taken)
        return;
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
