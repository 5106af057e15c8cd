// The kernel calls the file-change listener makes for its directories: open
// a folder for change reads, start an overlapped read, fetch its result,
// cancel it and close the folder. CWin32FileWatchSystem forwards them to
// Win32; the tests put a fake in its place that delivers change records,
// empty reads, failures and completions whenever a test chooses.
//
// Every call returns 0 on success or a Win32 error code. The listener owns
// the buffer and the OVERLAPPED (whose hEvent it sets) and keeps both at the
// same address until the read has completed or was cancelled; a read
// completes by signalling that event.
#pragma once

#include "base/WinApi.h"

class IFileWatchSystem {
public:
    virtual ~IFileWatchSystem() = default;

    // Opens the folder at path for overlapped change reads; *handle is
    // INVALID_HANDLE_VALUE on failure.
    virtual DWORD OpenDirectory(const wchar_t* path, HANDLE* handle) = 0;
    // Starts one read of the folder's changes (no subfolders) into buffer.
    virtual DWORD StartRead(HANDLE directory, void* buffer, DWORD size, DWORD filter,
                            OVERLAPPED* overlapped) = 0;
    // The result of a read whose event is signalled, without waiting.
    virtual DWORD GetResult(HANDLE directory, OVERLAPPED* overlapped, DWORD* bytes) = 0;
    // Asks for a pending read to be cancelled from any thread; the read then
    // completes (its event is signalled) at some later moment.
    virtual void CancelRead(HANDLE directory, OVERLAPPED* overlapped) = 0;
    virtual DWORD CloseDirectory(HANDLE directory) = 0;
};
