// Start-up and the single-instance hand-off.
//
// The program runs as one instance per user and build. RunProgram decides
// whether this process becomes the running instance or hands its current
// directory and command line to the one that runs (WM_COPYDATA to that
// instance's application window), then drives the whole life of the program.
//
// Ordering: the application window carries the running instance's title only
// once it can serve a hand-off (its procedure replaced, App and the windows
// made), so a second start never meets a half-built instance. A second start
// that finds the mutex but no such window yet keeps looking for about two
// seconds before it gives up with "Mutex conflict :(".
#pragma once

#include "base/WinApi.h"

#include <functional>
#include <string>

namespace qb {

// The whole program; returns the process's exit code (always 0).
int RunProgram(HINSTANCE instance);

// The application window's procedure while the program runs.
LRESULT CALLBACK ApplicationWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where a validated hand-off goes; by default CQBApp::ParseCommandLine
// followed by showing the welcome window when nothing opened. It returns
// the command line's EOpenResult (OpenRouting.h), which a sender that asked
// for an answer gets (HandoffAnswer.h). Tests put their own receiver in
// place.
using THandoffReceiver =
    std::function<int(const std::wstring& directory, const std::wstring& commandLine)>;
void SetHandoffReceiver(THandoffReceiver receiver);

// Installs ApplicationWindowProc on the framework's application window.
void InstallApplicationWindowProc();

// What start-up does with ParseCommandLine's result (0 nothing opened, 1 a
// document is open, 2 the administrator build took the files).
struct SStartAction {
    bool ShowWelcome; // show the welcome window in front
    bool RunLoop;     // run the message loop
    bool Unexpected;  // a result this build cannot have
};
SStartAction StartActionFor(int result, bool admin);

// Tests make start-up fail at a named point through QB_TEST_START_FAILURE:
// "<point>" raises a framework exception, "<point>:other" one the framework
// does not know (std::bad_alloc). The points are "made" (the application
// object and the windows exist, the instance is not findable yet) and
// "findable" (a second start could find it). Unset, nothing happens.
void FailStartUpForTest(const char* point);

// Looks for the running instance's window with find, every interval
// milliseconds, attempts times in all; null when it never appears.
HWND FindRunningInstance(const std::function<HWND()>& find, int attempts, DWORD interval);

} // namespace qb
