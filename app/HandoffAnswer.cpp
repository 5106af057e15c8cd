#include "app/HandoffAnswer.h"

#include "framework/Strings.h"

#include <cwchar>

namespace qb {

namespace {
CHandoffAnswer* Innermost = nullptr;
UINT_PTR LastTimer = 0x51480000;
} // namespace

bool IsHandoffAnswerWindow(HWND window) {
    wchar_t name[64] = L"";
    return window && IsWindow(window) && GetClassNameW(window, name, 64) > 0 &&
           std::wcscmp(name, HandoffAnswerClass) == 0;
}

CHandoffAnswer::CHandoffAnswer(HWND from, HWND to)
    : From(from), To(to), Timer(++LastTimer), Outer(Innermost) {
    Innermost = this;
    // The timer's message is dispatched only by a message loop, and none
    // runs while a command line is served unless the user is asked.
    if (!SetTimer(From, Timer, HandoffQuestionDelayMs, &CHandoffAnswer::QuestionTimer))
        Timer = 0;
}

CHandoffAnswer::~CHandoffAnswer() {
    if (Timer)
        KillTimer(From, Timer);
    // Answers end innermost first; the list is kept whole should one not.
    for (CHandoffAnswer** at = &Innermost; *at; at = &(*at)->Outer) {
        if (*at == this) {
            *at = Outer;
            break;
        }
    }
}

void CHandoffAnswer::NoteFailure(const std::wstring& path, const std::string& text) noexcept {
    if (!Innermost)
        return;
    try {
        // The box that shows the failure asks nothing.
        Innermost->Asked = true;
        Innermost->Note(HandoffNoteFailure, path + L"\t" + fw::AnsiToWide(text));
    } catch (...) {
        // The sender learns the outcome from the result all the same.
    }
}

void CALLBACK CHandoffAnswer::QuestionTimer(HWND window, UINT, UINT_PTR id, DWORD) noexcept {
    KillTimer(window, id);
    for (CHandoffAnswer* answer = Innermost; answer; answer = answer->Outer) {
        if (answer->Timer == id) {
            answer->Timer = 0;
            if (!answer->Asked) {
                answer->Asked = true;
                answer->Note(HandoffNoteQuestion, std::wstring());
            }
            return;
        }
    }
}

void CHandoffAnswer::Note(ULONG_PTR kind, const std::wstring& text) noexcept {
    // The sender may be gone: its window is checked, and a sender that
    // does not take the note within the time limit misses it.
    if (!IsHandoffAnswerWindow(To))
        return;
    COPYDATASTRUCT data = {kind, static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                           const_cast<wchar_t*>(text.data())};
    DWORD_PTR result = 0;
    SendMessageTimeoutW(To, WM_COPYDATA, reinterpret_cast<WPARAM>(From),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, HandoffNoteTimeoutMs,
                        &result);
}

} // namespace qb
