// CCharRouter: decides what a character message of the control's window
// means. The window is a Unicode window, so WM_CHAR and WM_SYSCHAR carry one
// UTF-16 unit each; a supplementary character arrives as two messages (high
// surrogate, then low surrogate) and is joined here into one code point.
// A lone surrogate is dropped.
//
// Routing of a complete character:
// - system character (Alt held): only the Alt combinations that the editor
//   handles ('[', ']', '{', '}') become a character command with {Alt};
//   every other one is left to the default processing, so that Alt+letter
//   reaches the program's menus;
// - Ctrl and Alt both held with a code of 32 or more: AltGr on many
//   keyboard layouts; this is typed text;
// - Ctrl held otherwise: a character command with {Ctrl} (plus Shift),
//   except the code 10 of Ctrl+Enter, which does nothing (Ctrl+J's 10 is
//   a command);
// - otherwise backspace, tab, carriage return and every code from 32 up are
//   typed, once per repetition; other control codes are dropped.
// While the left mouse button is held, characters are ignored (a drag is
// under way) and a pending high surrogate is forgotten.
#pragma once

#include "framework/Types.h"

namespace Inkwell {

struct SCharInput {
    bool system = false; // WM_SYSCHAR rather than WM_CHAR
    unsigned unit = 0;   // the message's UTF-16 unit
    int repeat = 1;      // the message's repeat count (at least one typing)
    bool shift = false;  // keyboard state when the message is handled
    bool ctrl = false;
    bool alt = false;
    bool leftButton = false; // left mouse button held
    // The key pressed last was Enter: Ctrl+Enter gives the code 10 that
    // Ctrl+J gives, and only the key tells them apart.
    bool afterEnter = false;
};

enum class ECharAction {
    Ignored,       // handled by dropping it (result 0, no refresh)
    PassToDefault, // leave it to the default window procedure
    Pending,       // first half of a pair: wait for the second
    Command,       // CINKControl::CharCommand (modifiers, code)
    Type,          // CINKControl::Char (code, shift, repeat): one edit
};

struct SCharRouting {
    ECharAction action = ECharAction::Ignored;
    int code = 0;                  // code point
    fw::TShiftState modifiers = 0; // for Command
    bool shift = false;            // for Type
    int repeat = 0;                // for Type
};

class CCharRouter {
public:
    SCharRouting Route(const SCharInput& input);
    // Forgets a pending high surrogate (focus changes).
    void Reset() { pendingHigh = 0; }
    bool HasPending() const { return pendingHigh != 0; }

private:
    unsigned pendingHigh = 0;
};

} // namespace Inkwell
