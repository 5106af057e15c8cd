// qbunsaved: the names of the documents with unsaved changes on this Wine
// desktop, as their users wrote them, for the run command's answer to
// Ctrl+C (scripts/run.sh). It asks each visible document window whose
// caption says so ("NAME* - Quillbox", "NAME* - Admin Quillbox") for its
// document's name (app/DocumentNameQuery.h) and prints a line for each that
// answers: the X window that shows it, a TAB, and the name in UTF-8 without
// the characters that steer a terminal. The X window is Wine's own property
// "__wine_x11_whole_window" (0 where Wine keeps none): the run command
// finds the windows through X and uses the caption for any window without
// an answer here. A window that does not answer within two seconds is left
// out. Exit status 0, also when nothing is printed.
#include "app/DocumentNameQuery.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

struct SAnswer {
    HWND Asked = nullptr;
    ULONG_PTR Number = 0;
    bool Answered = false;
    std::wstring Name;
};

SAnswer* Pending = nullptr;

// Takes only the answer of the window asked, to the question asked: any
// other WM_COPYDATA is some other program's.
LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const COPYDATASTRUCT* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (Pending && !Pending->Answered && data &&
            reinterpret_cast<HWND>(wParam) == Pending->Asked && data->dwData == Pending->Number)
            Pending->Answered = qb::ParseDocumentName(data->lpData, data->cbData, Pending->Name);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK CollectWindow(HWND window, LPARAM list) {
    if (!IsWindowVisible(window))
        return TRUE;
    wchar_t caption[512];
    const int length = GetWindowTextW(window, caption, 512);
    if (length > 0 && qb::IsUnsavedDocumentCaption(std::wstring(caption, length)))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

void Print(const std::string& text) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

} // namespace

int wmain() {
    const UINT question = RegisterWindowMessageW(qb::DocumentNameMessageName);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = AnswerProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"qbunsaved answers";
    if (!question || !RegisterClassW(&windowClass))
        return 1;
    HWND answers = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, windowClass.hInstance, nullptr);
    if (!answers)
        return 1;
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    ULONG_PTR number = GetCurrentProcessId() << 8;
    for (HWND window : windows) {
        SAnswer answer;
        answer.Asked = window;
        answer.Number = ++number;
        Pending = &answer;
        DWORD_PTR result = 0;
        const bool asked = SendMessageTimeoutW(window, question, reinterpret_cast<WPARAM>(answers),
                                               static_cast<LPARAM>(answer.Number), SMTO_ABORTIFHUNG,
                                               qb::DocumentNameAnswerMs, &result) != 0;
        Pending = nullptr;
        if (!asked || result != 1 || !answer.Answered)
            continue;
        const ULONG_PTR shown =
            reinterpret_cast<ULONG_PTR>(GetPropW(window, L"__wine_x11_whole_window"));
        Print(std::to_string(shown) + "\t" + qb::TerminalText(answer.Name) + "\n");
    }
    DestroyWindow(answers);
    return 0;
}
