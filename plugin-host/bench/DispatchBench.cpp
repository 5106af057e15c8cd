// What the plug-in fault guard costs the message loop: one posted message
// dispatched by DispatchMessageW, and by the guard: to a window of the
// host's with no plug-in loaded (it goes straight through) and with one (a
// trap around the dispatch), and to a window of a plug-in's (a trap and a
// snapshot of the thread's windows), with 5 and with 50 top-level windows on
// the thread; and the framework's loop taking one message (GetMessageW) and
// handling it (its pre-processing and dispatch), alone and through the
// guard. Prints the time per
// message, median (minimum..maximum) over the runs; there is no target.
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/guard/CPluginModules.h"

#include "framework/Application.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 2000;

LRESULT CALLBACK Count(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = &Count;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"QbDispatchBench";
        RegisterClassW(&windowClass);
        registered = true;
    }
    return CreateWindowW(L"QbDispatchBench", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

enum class EDispatch { Plain, Guard, Loop };

// Microseconds per message for one run.
double Run(HWND target, EDispatch how) {
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    double total = 0;
    for (int i = 0; i < kMessages; i++) {
        PostMessageW(target, WM_APP, 0, 0);
        MSG message;
        if (how != EDispatch::Loop)
            PeekMessageW(&message, target, WM_APP, WM_APP, PM_REMOVE);
        QueryPerformanceCounter(&start);
        if (how == EDispatch::Loop)
            fw::Application().HandleMessage();
        else if (how == EDispatch::Guard)
            CPluginFaultGuard::Dispatch(message);
        else
            DispatchMessageW(&message);
        QueryPerformanceCounter(&end);
        total += static_cast<double>(end.QuadPart - start.QuadPart);
    }
    return total * 1e6 / frequency.QuadPart / kMessages;
}

void Report(const char* what, HWND target, EDispatch how, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; i++)
        times.push_back(Run(target, how));
    std::sort(times.begin(), times.end());
    std::printf("  %-34s %7.2f us (%.2f..%.2f)\n", what, times[times.size() / 2], times.front(),
                times.back());
}

} // namespace

int main(int argc, char** argv) {
    int runs = argc > 1 && std::string(argv[1]) == "--quick" ? 3 : 11;
    std::vector<HWND> windows{MakeWindow()};
    // A library that stands in for a loaded plug-in.
    HMODULE plugin = GetModuleHandleW(L"libgcc_s_dw2-1.dll");
    for (int count : {5, 50}) {
        while (static_cast<int>(windows.size()) < count)
            windows.push_back(MakeWindow());
        std::printf("%d top-level windows, per message:\n", count);
        Report("DispatchMessageW", windows[0], EDispatch::Plain, runs);
        Report("guard, no plug-in loaded", windows[0], EDispatch::Guard, runs);
        CPluginModules::Add(plugin, nullptr);
        Report("guard, a plug-in loaded", windows[0], EDispatch::Guard, runs);
        Report("framework loop", windows[0], EDispatch::Loop, runs);
        fw::Application().SetDispatcher(&CPluginFaultGuard::RunStep);
        Report("framework loop, guard, a plug-in", windows[0], EDispatch::Loop, runs);
        fw::Application().SetDispatcher(nullptr);
        CPluginModules::Remove(plugin);
        // This program stands in for the plug-in whose window it is.
        HMODULE self = GetModuleHandleW(nullptr);
        CPluginModules::Add(self, nullptr);
        Report("guard, to a plug-in's window", windows[0], EDispatch::Guard, runs);
        CPluginModules::Remove(self);
    }
    for (HWND window : windows)
        DestroyWindow(window);
    return 0;
}
