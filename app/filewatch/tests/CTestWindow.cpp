/*
 * Runs a hidden message-only window whose procedure finds its CTestWindow through the window's
 * user data. The changed message becomes a call to the listener's DispatchChanges, with whatever
 * escapes it recorded as text, and the error message becomes a taken text. Tests drive it with
 * Pump or PumpUntil on their own thread. CWatchdog runs a separate thread that ends the process if
 * its owner's scope outlives the bound.
 */
#include "CTestWindow.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {
const wchar_t ClassName[] = L"QuillboxFileWatchTestWindow";
}

CTestWindow::CTestWindow() {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ClassName;
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    window = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             windowClass.hInstance, nullptr);
    if (!window)
        throw std::runtime_error("CreateWindowEx failed");
    // Stored last: messages sent during CreateWindowExW find no pointer and go to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CTestWindow::~CTestWindow() {
    listener = nullptr; // it may be gone already
    Pump();             // frees error texts still on their way
    DestroyWindow(window);
}

void CTestWindow::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// done() is tested after every pump, so a condition met by the last pump still counts. The
// unsigned tick difference stays right across the counter's wrap, and each idle step sleeps up to
// 20 ms unless input arrives.
bool CTestWindow::PumpUntil(const std::function<bool()>& done, DWORD timeout) {
    DWORD start = GetTickCount();
    for (;;) {
        Pump();
        if (done())
            return true;
        if (GetTickCount() - start > timeout)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

LRESULT CALLBACK CTestWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CTestWindow* self = reinterpret_cast<CTestWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Counted even with no listener attached, so tests can see a dispatch that found nothing to
    // do.
    if (self && message == ChangedMessage) {
        ++self->dispatches;
        try {
            if (self->listener)
                self->listener->DispatchChanges();
        } catch (tlib::TException& e) {
            self->dispatchErrors.push_back(e.GetMessage());
        } catch (std::exception& e) {
            self->dispatchErrors.push_back(L"std::exception");
        } catch (...) {
            self->dispatchErrors.push_back(L"unknown");
        }
        return 0;
    }
    // The text is taken even without a CTestWindow, so each posted copy is released.
    if (message == ErrorMessage) {
        tlib::TString text = CFileChangeListener::TakeErrorText(wParam, lParam);
        if (self)
            self->workerErrors.push_back(text.GetData());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

size_t CRecorder::Count(const std::wstring& path) const {
    return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
}

CWatchdog::CWatchdog(DWORD milliseconds) : milliseconds(milliseconds) {
    done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, &Watch, this, 0, nullptr);
}

CWatchdog::~CWatchdog() {
    SetEvent(done);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(done);
}

// done is a manual-reset event set only by the destructor; any result other than a time-out,
// including that signal, lets the thread end normally.
DWORD WINAPI CWatchdog::Watch(LPVOID parameter) {
    CWatchdog* self = static_cast<CWatchdog*>(parameter);
    if (WaitForSingleObject(self->done, self->milliseconds) == WAIT_TIMEOUT) {
        fprintf(stderr, "watchdog: the guarded step did not finish in %lu ms (deadlock?)\n",
                static_cast<unsigned long>(self->milliseconds));
        fflush(stderr);
        // Exit code 3 ends the whole run, not just the current test.
        ExitProcess(3);
    }
    return 0;
}
