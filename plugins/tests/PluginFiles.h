// Helpers of the plug-in tests: where the built plug-ins are and a closer
// for the message boxes a plug-in shows.
#pragma once

#include "base/WinApi.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// bin\Plug-ins\<name>.dll beside the test program.
std::wstring PluginPath(const std::wstring& name);

// While it lives, a thread answers every message box of this process with
// OK and keeps the box's text.
class CBoxCloser {
public:
    CBoxCloser();
    ~CBoxCloser();
    // Stops the thread; the texts of the boxes seen, in order.
    std::vector<std::wstring> Texts();

private:
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::vector<std::wstring> texts;
    std::set<HWND> answered;
    std::thread thread;

    void Poll();
    static BOOL CALLBACK Visit(HWND window, LPARAM self);
};
