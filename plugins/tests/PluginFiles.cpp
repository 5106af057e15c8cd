/*
 * Finds each built plug-in beside the running test program and dismisses this process's visible
 * dialogs from a background thread. The thread starts in the constructor and runs Poll, which
 * enumerates the top-level windows through Visit every 20 ms. Texts or the destructor sets stop
 * and joins the thread. The texts and answered members are shared under lock.
 */
#include "PluginFiles.h"

std::wstring PluginPath(const std::wstring& name) {
    wchar_t path[MAX_PATH] = {0};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // With no backslash in the path, rfind gives npos and substr keeps the whole path.
    folder = folder.substr(0, folder.rfind(L'\\'));
    return folder + L"\\Plug-ins\\" + name + L".dll";
}

// thread is declared last, so stop, lock, texts and answered are constructed before Poll starts.
CBoxCloser::CBoxCloser() : thread([this] { Poll(); }) {}

CBoxCloser::~CBoxCloser() {
    stop = true;
    if (thread.joinable())
        thread.join();
}

std::vector<std::wstring> CBoxCloser::Texts() {
    stop = true;
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> guard(lock);
    return texts;
}

void CBoxCloser::Poll() {
    while (!stop) {
        EnumWindows(Visit, reinterpret_cast<LPARAM>(this));
        Sleep(20);
    }
}

BOOL CALLBACK CBoxCloser::Visit(HWND window, LPARAM param) {
    CBoxCloser* self = reinterpret_cast<CBoxCloser*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[64] = {0};
    GetClassNameW(window, className, 64);
    // Only visible windows of this process with the system dialog class "#32770" are handled.
    if (process != GetCurrentProcessId() || std::wstring(className) != L"#32770" ||
        !IsWindowVisible(window))
        return TRUE;
    std::lock_guard<std::mutex> guard(self->lock);
    // A box stays on screen until it handles the posted command; answered keeps a later poll from
    // recording it twice.
    if (!self->answered.insert(window).second)
        return TRUE;
    std::wstring text;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t childClass[64] = {0};
        GetClassNameW(child, childClass, 64);
        wchar_t buffer[1024] = {0};
        GetWindowTextW(child, buffer, 1024);
        if (_wcsicmp(childClass, L"Static") == 0 && buffer[0])
            text += buffer;
    }
    self->texts.push_back(text);
    // Posting instead of sending leaves the enumerating thread free while the box's own thread
    // handles OK.
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}
