// CErrorTextCopies: the heap copies of error texts that the listener's
// worker posts to the message window (the copy's address in wParam, its
// length in lParam).
//
// A message-only window still receives messages that another program posts
// to it, so the receiver must not trust wParam: it hands the address back
// through Take, which reads and frees only copies that Make handed out and
// that have not been taken yet. Anything else (a forged message, a repeated
// one) gives an empty text and touches nothing. Make and Take may run on
// different threads.
#pragma once

#include "base/TString.h"
#include "base/WinApi.h"

class CErrorTextCopies {
public:
    // A new copy of text, registered; its length in units goes to *length.
    // Throws std::bad_alloc.
    static const wchar_t* Make(const wchar_t* text, size_t* length);
    // Unregisters and frees a copy that was never posted.
    static void Discard(const wchar_t* copy);
    // The text of a registered copy, which is then freed; empty for anything
    // else.
    static tlib::TString Take(WPARAM wParam, LPARAM lParam);
};
