// A message-only window standing in for the application's message window:
// the changed message runs the listener's dispatch (catching what it
// rethrows, as the application's window procedure does), the error message
// collects the worker's texts.
#pragma once

#include "app/filewatch/CFileChangeListener.h"

#include <functional>
#include <string>
#include <vector>

class CTestWindow {
public:
    static const UINT ChangedMessage = WM_USER + 3;
    static const UINT ErrorMessage = WM_USER + 4;

    CTestWindow();
    ~CTestWindow();
    CTestWindow(const CTestWindow&) = delete;
    CTestWindow& operator=(const CTestWindow&) = delete;

    HWND Handle() const { return window; }

    CFileChangeListener* listener = nullptr;
    int dispatches = 0;
    std::vector<std::wstring> dispatchErrors; // what DispatchChanges rethrew
    std::vector<std::wstring> workerErrors;   // texts of the error message

    // Handles every message waiting now.
    void Pump();
    // Pumps until done() or the time-out (milliseconds); returns done().
    bool PumpUntil(const std::function<bool()>& done, DWORD timeout = 10000);

private:
    HWND window = nullptr;
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// Records the paths its callback receives; may be told to throw.
class CRecorder {
public:
    std::vector<std::wstring> paths;
    bool throwText = false;

    void FileChanged(tlib::TString path) {
        paths.push_back(path.GetData());
        if (throwText)
            throw tlib::TException(L"Invalid file change");
    }
    CFileChangeListener::FileChangeCallback Callback() { return {this, &CRecorder::FileChanged}; }
    size_t Count(const std::wstring& path) const;
};

// Ends the process when the guarded scope takes longer than its bound: a
// deadlock fails the test run instead of hanging it.
class CWatchdog {
public:
    explicit CWatchdog(DWORD milliseconds);
    ~CWatchdog();

private:
    HANDLE done;
    HANDLE thread;
    DWORD milliseconds;
    static DWORD WINAPI Watch(LPVOID self);
};
