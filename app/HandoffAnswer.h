// What a second start learns of the file it handed to the running instance.
//
// The hand-off record (HandoffRecord.h) goes to the running instance's
// application window in WM_COPYDATA, and the message returns once the
// command line has been served: 1 for a record served, 0 for one refused.
// While it is served the running instance may wait for its user (a question,
// a box), so a sender learns nothing until the user answers there.
//
// A sender that wants to know more sets the COPYDATASTRUCT's dwData to
// HandoffAnswerWanted and wParam to a window of its own whose class is
// HandoffAnswerClass (any other window gets nothing, and the record is
// served as before). Then, while the record is served, that window receives
// notes: WM_COPYDATA with wParam the application window, dwData the note's
// kind and lpData its text in UTF-16 units without a terminator:
//   HandoffNoteQuestion  the running instance waits for its user: a message
//                        loop of a question or a box runs inside the
//                        hand-off (told once, about QuestionDelayMs after the
//                        record arrived; no text)
//   HandoffNoteFailure   opening failed: the path that failed (empty when
//                        the box names it), a tab and what the box that
//                        shows the failure says; sent before the box shows
// and the WM_COPYDATA returns HandoffResultBase plus the command line's
// EOpenResult (OpenRouting.h) instead of 1. An older running instance
// ignores dwData and returns 1, without notes.
//
// CHandoffAnswer is the running instance's side: one exists for each
// hand-off being served that asked for an answer, innermost last (a hand-off
// can arrive inside the message loop of another one's question). A failure
// is noted to the innermost one, whose code is the one running.
#pragma once

#include "base/WinApi.h"

#include <string>

namespace qb {

constexpr ULONG_PTR HandoffAnswerWanted = 0x51424831; // "QBH1"
constexpr const wchar_t* HandoffAnswerClass = L"Quillbox hand-off answer";
constexpr ULONG_PTR HandoffNoteQuestion = 1;
constexpr ULONG_PTR HandoffNoteFailure = 2;
constexpr LRESULT HandoffResultBase = 0x100;
constexpr UINT HandoffQuestionDelayMs = 300;
// How long a note waits for the sender to take it.
constexpr UINT HandoffNoteTimeoutMs = 2000;

// Whether window is a window of the answer class (the only windows notes
// go to).
bool IsHandoffAnswerWindow(HWND window);

class CHandoffAnswer {
public:
    // from: the window the notes come from (the application window, which
    // also carries the question timer); to: the sender's answer window.
    CHandoffAnswer(HWND from, HWND to);
    ~CHandoffAnswer();
    CHandoffAnswer(const CHandoffAnswer&) = delete;
    CHandoffAnswer& operator=(const CHandoffAnswer&) = delete;

    // Tells the sender of the innermost hand-off being served that opening
    // path failed, with the box's text (ANSI, as boxes show it). Nothing
    // when no hand-off asked for an answer.
    static void NoteFailure(const std::wstring& path, const std::string& text) noexcept;

private:
    static void CALLBACK QuestionTimer(HWND window, UINT, UINT_PTR id, DWORD) noexcept;
    void Note(ULONG_PTR kind, const std::wstring& text) noexcept;

    HWND From;
    HWND To;
    UINT_PTR Timer;
    bool Asked = false;
    CHandoffAnswer* Outer;
};

} // namespace qb
