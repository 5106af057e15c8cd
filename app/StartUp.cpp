#include "app/StartUp.h"

#include "app/AppNames.h"
#include "app/AppStrings.h"
#include "app/CQBApp.h"
#include "app/HandoffAnswer.h"
#include "app/HandoffRecord.h"
#include "app/OpenRouting.h"
#include "app/PathTools.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TWelcomeForm.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Strings.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace qb {

void FailStartUpForTest(const char* point) {
    const char* wanted = std::getenv("QB_TEST_START_FAILURE");
    if (!wanted)
        return;
    const size_t length = std::strlen(point);
    // "<point>" fails with a framework exception, "<point>:other" with one
    // the framework does not know.
    if (std::strncmp(wanted, point, length) != 0)
        return;
    if (wanted[length] == 0)
        throw fw::Exception(std::string("Start-up failure for a test at ") + point);
    if (std::strcmp(wanted + length, ":other") == 0)
        throw std::bad_alloc();
}

namespace {

WNDPROC OldApplicationWindowProc = nullptr;
THandoffReceiver HandoffReceiver;

void ShowWelcomeInFront() {
    if (!WelcomeForm)
        return;
    WelcomeForm->Show();
    SetForegroundWindow(WelcomeForm->Handle());
}

int DefaultHandoff(const std::wstring& directory, const std::wstring& commandLine) {
    if (!App)
        return NothingOpened;
    int result = App->ParseCommandLine(ToTString(directory), ToTString(commandLine));
    // The administrator build shows nothing for a hand-off that opens nothing.
    if (result == NothingOpened && !Names().Admin)
        ShowWelcomeInFront();
    return result;
}

int Serve(const std::wstring& directory, const std::wstring& commandLine) {
    return HandoffReceiver ? HandoffReceiver(directory, commandLine)
                           : DefaultHandoff(directory, commandLine);
}

LRESULT HandleCopyData(HWND window, WPARAM wParam, LPARAM lParam) {
    const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    std::wstring directory, commandLine;
    // The record comes from another process: checked whole before it is
    // used, and copied out. A record that breaks a rule is ignored.
    if (!data || !ParseHandoffRecord(data->lpData, data->cbData, directory, commandLine))
        return 0;
    HWND sender = reinterpret_cast<HWND>(wParam);
    if (data->dwData != HandoffAnswerWanted || !IsHandoffAnswerWindow(sender)) {
        Serve(directory, commandLine);
        return 1;
    }
    CHandoffAnswer answer(window, sender);
    return HandoffResultBase + Serve(directory, commandLine);
}

} // namespace

void SetHandoffReceiver(THandoffReceiver receiver) {
    HandoffReceiver = std::move(receiver);
}

LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_QUERYENDSESSION:
        return 1;
    case WM_COPYDATA:
        return fw::Guarded([&] { return HandleCopyData(window, wParam, lParam); });
    default:
        return CallWindowProcW(OldApplicationWindowProc, window, message, wParam, lParam);
    }
}

void InstallApplicationWindowProc() {
    HWND window = fw::Application().Handle();
    if (OldApplicationWindowProc)
        return;
    OldApplicationWindowProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ApplicationWindowProc)));
}

SStartAction StartActionFor(int result, bool admin) {
    SStartAction action = {false, false, false};
    if (admin) {
        // The administrator build ends at once when it opened nothing, and
        // never starts another build.
        action.RunLoop = result == DocumentOpened;
        action.Unexpected = result == AdminStarted;
    } else {
        action.ShowWelcome = result == NothingOpened;
        action.RunLoop = result != AdminStarted;
    }
    return action;
}

HWND FindRunningInstance(const std::function<HWND()>& find, int attempts, DWORD interval) {
    for (int i = 0; i < attempts; ++i) {
        if (HWND window = find())
            return window;
        if (i + 1 < attempts)
            Sleep(interval);
    }
    return nullptr;
}

namespace {

int HandOff(const std::wstring& directory) {
    HWND running =
        FindRunningInstance([] { return FindWindowW(L"TApplication", Names().TitleW); }, 21, 100);
    if (!running) {
        MessageBoxW(nullptr, L"Mutex conflict :(",
                    ToWide(AnsiToTString(Names().BoxCaption)).c_str(), MB_ICONERROR);
        return 0;
    }
    // Lets the running instance come to the front with what it opens.
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    AllowSetForegroundWindow(process);
    // The running instance has another current folder, and other current
    // folders on each drive: the paths are made absolute here, where they
    // mean what the user meant.
    std::vector<unsigned char> record =
        BuildHandoffRecord(directory, ToWide(WithAbsolutePaths(ToTString(GetCommandLineW()))));
    COPYDATASTRUCT data = {0, static_cast<DWORD>(record.size()), record.data()};
    SendMessageW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return 0;
}

void RunFirstInstance(HINSTANCE instance, const tlib::TString& directory) {
    fw::TApplication& application = fw::Application();
    HWND window = application.Handle();
    // The hidden application window has no taskbar button: each document
    // window has its own.
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    InstallApplicationWindowProc();
    App = new CQBApp(instance);
    application.CreateForm(WelcomeForm);
    application.CreateForm(PluginManagerForm, *App->GetPluginHandler(),
                           *App->GetPluginEnvironment());
    application.SetShowMainForm(false);
    FailStartUpForTest("made");
    // From here on a second start finds this instance and can hand off.
    application.SetTitle(Names().Title);
    FailStartUpForTest("findable");
    const int result =
        App->ParseCommandLine(directory, WithAbsolutePaths(ToTString(GetCommandLineW())));
    const SStartAction action = StartActionFor(result, Names().Admin);
    if (action.Unexpected)
        throw fw::Exception("Unexpected value");
    // The command line's work may have asked the program to end already;
    // the welcome window then stays hidden and Run returns at once.
    if (action.ShowWelcome && !application.Terminated())
        ShowWelcomeInFront();
    if (action.RunLoop)
        application.Run();
    App->Shutdown();
    delete App;
    App = nullptr;
}

void HideFromSecondStarts() noexcept {
    try {
        fw::TApplication& application = fw::Application();
        if (application.Title() == Names().Title)
            SetWindowTextW(application.Handle(), fw::AnsiToWide(StartingTitle).c_str());
    } catch (...) {
        // The window keeps its title; the box is shown all the same.
    }
}

} // namespace

int RunProgram(HINSTANCE instance) {
    fw::Application().SetTitle(StartingTitle);
    try {
        const tlib::TString directory = CurrentDirectory();
        HANDLE mutex = CreateMutexW(nullptr, FALSE, Names().Mutex);
        const DWORD error = GetLastError();
        // The mutex lives as long as the process.
        if (!mutex || error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
            if (mutex || error == ERROR_ACCESS_DENIED)
                return HandOff(ToWide(directory));
            throw fw::Exception("CreateMutex() failed");
        }
        RunFirstInstance(instance, directory);
    } catch (...) {
        // A failed start-up ends with this box. Meanwhile no second start may
        // find this instance: what it handed over would open in a window
        // that goes when the box is answered, edits and all; it shows
        // "Mutex conflict :(" instead. The box keeps the application's title.
        HideFromSecondStarts();
        fw::Application().HandleException();
    }
    return 0;
}

} // namespace qb
