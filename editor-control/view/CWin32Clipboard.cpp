/*
 * Backs the clipboard with Win32 global memory blocks. Reading copies units up to the first NUL or
 * the block's end. Writing builds the new block before touching the clipboard's contents.
 * Allocation and SetClipboardData go through a replaceable function table so tests can make them
 * fail; every other call goes straight to the system.
 */
#include "editor-control/view/CWin32Clipboard.h"

#include "framework/Application.h"

#include <cstring>
#include <new>

namespace Inkwell {

namespace {

// The real functions; api points here until SetApiForTesting installs another table, and a null
// argument points it back here.
const CWin32Clipboard::SApi systemApi = {&GlobalAlloc, &SetClipboardData};
const CWin32Clipboard::SApi* api = &systemApi;

} // namespace

CWin32Clipboard& CWin32Clipboard::Instance() {
    // A function-local static, constructed on the first call and shared by every later caller.
    static CWin32Clipboard clipboard;
    return clipboard;
}

void CWin32Clipboard::SetApiForTesting(const SApi* a) {
    api = a ? a : &systemApi;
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
    // An odd byte count rounds down, so a trailing half unit is never read.
    size_t limit = bytes / sizeof(wchar_t);
    size_t n = 0;
    while (n < limit && units[n] != 0)
        ++n;
    // assign can throw on allocation; the block is unlocked before rethrowing so its lock count
    // stays balanced.
    try {
        text.assign(units, n);
    } catch (...) {
        GlobalUnlock(handle);
        throw;
    }
    GlobalUnlock(handle);
    return true;
}

HGLOBAL CWin32Clipboard::NewBlock(const wchar_t* units, size_t count) {
    HGLOBAL block = api->alloc(GMEM_MOVEABLE, count * sizeof(wchar_t));
    if (!block)
        return nullptr;
    void* p = GlobalLock(block);
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, units, count * sizeof(wchar_t));
    GlobalUnlock(block);
    return block;
}

bool CWin32Clipboard::SetUnicodeText(const wchar_t* units, size_t count) {
    HGLOBAL block = NewBlock(units, count);
    if (!block)
        return false;
    // The previous text, to put back should the system refuse the new one
    // (without it, when there is no memory even for that).
    std::wstring previous;
    bool hadPrevious = false;
    try {
        hadPrevious = GetUnicodeText(previous);
        if (hadPrevious)
            previous.push_back(0);
    } catch (const std::bad_alloc&) {
        hadPrevious = false;
    }
    // If emptying fails, the new block was never handed over and is still freed here.
    if (!EmptyClipboard()) {
        GlobalFree(block);
        return false;
    }
    // The system owns the block only when SetClipboardData succeeds.
    if (api->setData(CF_UNICODETEXT, block))
        return true;
    // A refused block is still owned here and must be freed.
    GlobalFree(block);
    if (hadPrevious) {
        HGLOBAL old = NewBlock(previous.data(), previous.size());
        // If the old text is refused as well, its block is freed too; either way the call reports
        // failure.
        if (old && !api->setData(CF_UNICODETEXT, old))
            GlobalFree(old);
    }
    return false;
}

void CWin32Clipboard::Close() {
    CloseClipboard();
}

void CWin32Clipboard::ReportCopyOutOfMemory() {
    fw::TApplication& app = fw::Application();
    app.MessageBox(std::string("Not enough memory to perform copy operation."), app.Title(),
                   MB_ICONEXCLAMATION);
}

} // namespace Inkwell
