#include "app/filewatch/CWin32FileWatchSystem.h"

DWORD CWin32FileWatchSystem::OpenDirectory(const wchar_t* path, HANDLE* handle) {
    // FILE_SHARE_DELETE: watching a folder must not stop anyone from
    // deleting or renaming it (or a file in it).
    *handle =
        CreateFileW(path, FILE_LIST_DIRECTORY | GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    return *handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
}

DWORD CWin32FileWatchSystem::StartRead(HANDLE directory, void* buffer, DWORD size, DWORD filter,
                                       OVERLAPPED* overlapped) {
    if (ReadDirectoryChangesW(directory, buffer, size, FALSE, filter, nullptr, overlapped, nullptr))
        return 0;
    return GetLastError();
}

DWORD CWin32FileWatchSystem::GetResult(HANDLE directory, OVERLAPPED* overlapped, DWORD* bytes) {
    *bytes = 0;
    return GetOverlappedResult(directory, overlapped, bytes, FALSE) ? 0 : GetLastError();
}

void CWin32FileWatchSystem::CancelRead(HANDLE directory, OVERLAPPED* overlapped) {
    // CancelIoEx, not CancelIo: the read was started by the worker thread
    // and CancelIo only reaches the calling thread's requests.
    CancelIoEx(directory, overlapped);
}

DWORD CWin32FileWatchSystem::CloseDirectory(HANDLE directory) {
    return CloseHandle(directory) ? 0 : GetLastError();
}
