// The clipboard as the editing engine uses it, behind a small interface so
// that the commands are tested without a window (the view gives the Windows
// clipboard, CWin32Clipboard). The engine opens the clipboard through the
// control (IInkEdit::OpenClipboard) and then calls these methods; it always
// ends with Close, and tells the user of a failure only after that.
#pragma once

#include <cstddef>
#include <string>

namespace Inkwell {

class IClipboard {
public:
    // Whether Unicode text (CF_UNICODETEXT) is on the clipboard.
    virtual bool HasUnicodeText() = 0;
    // The Unicode text's units up to its NUL, never past the end of the
    // memory block that holds them. False when there is none.
    virtual bool GetUnicodeText(std::wstring& text) = 0;
    // Puts count units (which end with a NUL) on the clipboard as Unicode
    // text in place of what it held. False when no memory could be had for
    // them or the system refused them; the clipboard then keeps its text.
    virtual bool SetUnicodeText(const wchar_t* units, size_t count) = 0;
    virtual void Close() = 0;
    // Tells the user that copying failed for lack of memory (called with
    // the clipboard closed).
    virtual void ReportCopyOutOfMemory() = 0;

protected:
    ~IClipboard() = default;
};

} // namespace Inkwell
