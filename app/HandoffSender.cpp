// qbhandoff: the run command's hand-off (scripts/run.sh). It hands a path,
// or nothing, to the editor that runs on this Wine desktop, as a second
// start of the editor does, but asks for an answer (HandoffAnswer.h) and
// says what became of it, so that a terminal learns it without waiting for
// the user of the editor. It never becomes an editor itself.
//   qbhandoff [--admin] [--wait MS] [PATH]
// --admin hands to the administrator build; --wait is how long it looks for
// the running instance (default 20000 ms), which may still be starting.
// The path goes as the editor's command-line argument, resolved against
// this program's current folder. Lines on standard output:
//   handing          the running editor was found and gets the path now
//   waiting          the editor asks its user something first (once)
// and a last line that goes with the exit status:
//   opened       0   the file is open (also one that was open already)
//   shown        0   no path: the editor shows its welcome window
//   admin        0   the administrator build took the file
//   served       0   an older editor served it and says nothing more
//   failed PATH TEXT  1  opening failed: PATH is the file that failed (empty
//                    when TEXT names it) and TEXT what the editor's box says,
//                    which shows there meanwhile; each after a TAB
//   not-opened   1   nothing opened (the user answered so)
//   refused      1   the editor did not take the record
//   none         3   no editor runs (none found within --wait)
//   ended        4   the editor ended before it answered
// Status 2: a wrong command line.
#include "app/AppNames.h"
#include "app/DocumentNameQuery.h"
#include "app/HandoffAnswer.h"
#include "app/HandoffRecord.h"
#include "app/OpenRouting.h"

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

struct SState {
    HWND Running = nullptr;
    bool Asked = false;
    bool Failed = false;
    std::wstring Failure;
};
SState State;

// The record goes from another thread: this one keeps taking notes.
struct SSend {
    HWND Running;
    HWND Answers;
    std::vector<unsigned char> Record;
    LRESULT Result = 0;
};

void Print(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Only notes of the instance handed to count.
LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data || reinterpret_cast<HWND>(wParam) != State.Running)
            return FALSE;
        if (data->dwData == qb::HandoffNoteQuestion) {
            State.Asked = true;
        } else if (data->dwData == qb::HandoffNoteFailure) {
            std::wstring text;
            if (!qb::ParseDocumentName(data->lpData, data->cbData, text) ||
                text.find(L'\t') == std::wstring::npos)
                text = L"\t(no reason given)";
            State.Failed = true;
            State.Failure = text;
        }
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI SendRecord(void* parameter) {
    SSend* send = static_cast<SSend*>(parameter);
    COPYDATASTRUCT data = {qb::HandoffAnswerWanted, static_cast<DWORD>(send->Record.size()),
                           send->Record.data()};
    send->Result = SendMessageW(send->Running, WM_COPYDATA, reinterpret_cast<WPARAM>(send->Answers),
                                reinterpret_cast<LPARAM>(&data));
    return 0;
}

int Outcome(LRESULT result, bool withPath) {
    switch (result) {
    case qb::HandoffResultBase + qb::DocumentOpened:
        Print("opened\n");
        return 0;
    case qb::HandoffResultBase + qb::AdminStarted:
        Print("admin\n");
        return 0;
    case qb::HandoffResultBase + qb::NothingOpened:
        Print(withPath ? "not-opened\n" : "shown\n");
        return withPath ? 1 : 0;
    case 1:
        Print("served\n");
        return 0;
    default:
        Print("refused\n");
        return 1;
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool admin = false;
    DWORD wait = 20000;
    const wchar_t* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"--admin") == 0)
            admin = true;
        else if (std::wcscmp(argv[i], L"--wait") == 0 && i + 1 < argc)
            wait = std::wcstoul(argv[++i], nullptr, 10);
        else if (!path && argv[i][0] != L'-')
            path = argv[i];
        else
            return 2;
    }
    // A quote cannot be part of a Windows path.
    if (path && (!*path || std::wcschr(path, L'"')))
        return 2;

    const qb::SAppNames& names = admin ? qb::AdminNames : qb::EditorNames;
    for (DWORD waited = 0;; waited += 100) {
        State.Running = FindWindowW(L"TApplication", names.TitleW);
        if (State.Running || waited >= wait)
            break;
        Sleep(100);
    }
    if (!State.Running) {
        Print("none\n");
        return 3;
    }
    Print("handing\n");
    DWORD id = 0;
    GetWindowThreadProcessId(State.Running, &id);
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
    // The running instance may bring what it opens to the front.
    AllowSetForegroundWindow(id);

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = AnswerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = qb::HandoffAnswerClass;
    if (!RegisterClassW(&windowClass))
        return 2;
    HWND answers = CreateWindowExW(0, qb::HandoffAnswerClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, windowClass.hInstance, nullptr);
    if (!answers)
        return 2;

    wchar_t directory[MAX_PATH + 1] = L"";
    GetCurrentDirectoryW(MAX_PATH + 1, directory);
    wchar_t program[MAX_PATH + 1] = L"";
    GetModuleFileNameW(nullptr, program, MAX_PATH + 1);
    std::wstring commandLine;
    qb::AppendQuotedArgument(commandLine, program);
    if (path) {
        commandLine += L' ';
        qb::AppendQuotedArgument(commandLine, path);
    }
    SSend send = {State.Running, answers, qb::BuildHandoffRecord(directory, commandLine)};
    HANDLE sender = CreateThread(nullptr, 0, SendRecord, &send, 0, nullptr);
    if (!sender)
        return 2;

    HANDLE handles[2] = {sender, process};
    const DWORD count = process ? 2 : 1;
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(count, handles, FALSE, INFINITE, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        if (State.Failed) {
            const size_t tab = State.Failure.find(L'\t');
            Print("failed\t" + qb::TerminalText(State.Failure.substr(0, tab)) + "\t" +
                  qb::TerminalText(State.Failure.substr(tab + 1)) + "\n");
            return 1;
        }
        if (State.Asked) {
            State.Asked = false;
            Print("waiting\n");
        }
        if (woke == WAIT_OBJECT_0)
            return Outcome(send.Result, path != nullptr);
        if (woke == WAIT_OBJECT_0 + 1) {
            // Ended right after it answered, or before.
            if (WaitForSingleObject(sender, 1000) == WAIT_OBJECT_0 && send.Result != 0)
                return Outcome(send.Result, path != nullptr);
            Print("ended\n");
            return 4;
        }
    }
}
