/*
 * Starts a helper program from this executable's folder and uses its exit code to check that
 * another process can find the application window only once the title matches. The test keeps
 * dispatching its own messages while the helper runs.
 */
#include "TestSupport.h"

#include <string>

using namespace fw;

namespace {

// Runs framework_helper (beside this program) and returns its exit code,
// dispatching this thread's messages while it runs.
DWORD RunHelper(const std::wstring& arguments) {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe = path;
    // This keeps everything up to and including the last slash or backslash. When there is none,
    // npos + 1 wraps to 0 and only the helper's file name remains.
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"framework_helper.exe";
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        ADD_FAILURE() << "cannot start framework_helper.exe";
        return 99;
    }
    CloseHandle(pi.hThread);
    // When input arrives the result is WAIT_OBJECT_0 + 1, so messages are dispatched and the wait
    // repeats. Process exit, the 30-second timeout or a failure ends the loop.
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 30000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1)
        Application().ProcessMessages();
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    return code;
}

class ProcessTest : public FrameworkTest {};

} // namespace

TEST_F(ProcessTest, AnotherProcessFindsTheApplicationWindowByClassAndTitle) {
    std::string title = "Quillbox test " + std::to_string(GetCurrentProcessId());
    Application().SetTitle("New " + title);
    Application().Initialize();
    HWND window = Application().Handle();
    wchar_t className[64];
    GetClassNameW(window, className, 64);
    EXPECT_EQ(std::wstring(className), L"TApplication");
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetParent(window), nullptr) << "a top-level window, not a message-only one";
    std::wstring wide(title.begin(), title.end());
    // The window is still titled with the "New " prefix here, so the search for the bare title is
    // expected to exit with 1.
    EXPECT_EQ(RunHelper(L"find \"" + wide + L"\""), 1u) << "still titled with the old title";
    Application().SetTitle(title);
    EXPECT_EQ(RunHelper(L"find \"" + wide + L"\""), 0u);
}
