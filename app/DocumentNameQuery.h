// How another program learns a document window's document name as the user
// wrote it. Captions are 8-bit text in code page 1252, so "Жẞ.txt" shows as
// "??.txt" there; the run command asks the windows themselves when it names
// the documents with unsaved changes (through its helper qbunsaved).
//
// The question: the registered message DocumentNameMessageName sent to a
// document window, wParam the window that receives the answer, lParam a
// number of the asker's choosing. The answer: WM_COPYDATA sent to that
// window, wParam the document window, dwData the asker's number, lpData the
// name's UTF-16 units (no terminator); the question then returns 1, and 0
// when no answer was sent. A document window answers windows of other
// processes only, and waits at most DocumentNameAnswerMs for the asker.
//
// The asker treats the answer as untrusted: ParseDocumentName checks its
// size and units before anything is used.
#pragma once

#include <cstddef>
#include <string>

namespace qb {

constexpr const wchar_t* DocumentNameMessageName = L"Quillbox.DocumentName";
constexpr unsigned DocumentNameAnswerMs = 2000;
// A file name has at most 255 units on Windows; anything longer is no name.
constexpr unsigned MaxDocumentNameUnits = 32767;

// The name in an answer: false for no data, an odd size, more than
// MaxDocumentNameUnits units, none at all, or a NUL unit.
bool ParseDocumentName(const void* data, size_t size, std::wstring& name);

// Whether a window's caption is a document window's with unsaved changes:
// it ends in "* - Quillbox" or "* - Admin Quillbox".
bool IsUnsavedDocumentCaption(const std::wstring& caption);

// The text as UTF-8 for a terminal. What would steer the terminal (U+0000
// to U+001F, U+007F to U+009F) shows as "\x" and two hexadecimal digits, and
// the invisible marks that turn the direction of what follows (U+061C,
// U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) as "\u" and four:
// a name keeps every character, and the line reads as it lies. (A file name
// holds no "\", so no escape is taken for a name's own text.) A unit of a
// broken surrogate pair becomes U+FFFD.
std::string TerminalText(const std::wstring& text);

} // namespace qb
