// The listener's folder calls on the real file system.
#pragma once

#include "app/filewatch/IFileWatchSystem.h"

// Each override returns 0 or the GetLastError code of the Win32 call it wraps. CancelRead returns
// nothing and ignores CancelIoEx's result.
class CWin32FileWatchSystem : public IFileWatchSystem {
public:
    DWORD OpenDirectory(const wchar_t* path, HANDLE* handle) override;
    DWORD StartRead(HANDLE directory, void* buffer, DWORD size, DWORD filter,
                    OVERLAPPED* overlapped) override;
    DWORD GetResult(HANDLE directory, OVERLAPPED* overlapped, DWORD* bytes) override;
    void CancelRead(HANDLE directory, OVERLAPPED* overlapped) override;
    DWORD CloseDirectory(HANDLE directory) override;
};
