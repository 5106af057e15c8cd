/*
 * Wraps the Win32 clipboard calls for Unicode text behind IClipboard, as one process-wide instance
 * with a shared caption for its message box. Reading copies the locked global block into a string;
 * writing fills a new moveable block and hands it to the system.
 */
#include "editor-control/text/CWin32Clipboard.h"

#include "base/WinApi.h"

#include <cstring>

namespace Inkwell {

namespace {

std::wstring& Caption() {
    // Created on first use and shared by every call; empty until SetMessageCaption.
    static std::wstring caption;
    return caption;
}

} // namespace

CWin32Clipboard& CWin32Clipboard::Instance() {
    static CWin32Clipboard clipboard;
    return clipboard;
}

void CWin32Clipboard::SetMessageCaption(const std::wstring& caption) {
    Caption() = caption;
}

bool CWin32Clipboard::HasUnicodeText() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT) != 0;
}

bool CWin32Clipboard::GetUnicodeText(std::wstring& text) {
    text.clear();
    HANDLE handle = GetClipboardData(CF_UNICODETEXT);
    if (!handle)
        return false;
    // Data from another process need not end with a NUL: read no further
    // than the block.
    SIZE_T bytes = GlobalSize(handle);
    const wchar_t* units = static_cast<const wchar_t*>(GlobalLock(handle));
    if (!units)
        return false;
    // An odd trailing byte is ignored: 7 bytes give a limit of 3 units.
    size_t limit = bytes / sizeof(wchar_t);
    size_t n = 0;
    while (n < limit && units[n] != 0)
        ++n;
    try {
        text.assign(units, n);
    } catch (...) {
        GlobalUnlock(handle);
        throw;
    }
    GlobalUnlock(handle);
    return true;
}

bool CWin32Clipboard::SetUnicodeText(const wchar_t* units, size_t count) {
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, count * sizeof(wchar_t));
    if (!block)
        return false;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(p, units, count * sizeof(wchar_t));
    GlobalUnlock(block);
    // The system owns the block only when SetClipboardData succeeds.
    if (!SetClipboardData(CF_UNICODETEXT, block))
        GlobalFree(block);
    return true;
}

void CWin32Clipboard::Close() {
    CloseClipboard();
}

void CWin32Clipboard::ReportCopyOutOfMemory() {
    const std::wstring& caption = Caption();
    // An empty caption passes null, and the box then shows the system's default title.
    MessageBoxW(nullptr, L"Not enough memory to perform copy operation.",
                caption.empty() ? nullptr : caption.c_str(), MB_ICONEXCLAMATION);
}

} // namespace Inkwell
