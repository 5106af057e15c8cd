/* A stand-in for a system program that a plug-in starts: it records that it
   was started by creating "<its own path without .exe>.started", then ends.
   It lives in the system folder, away from the runtime DLLs, so it needs
   nothing beyond kernel32. */
#include <windows.h>

#include <wchar.h>

int main(void) {
    wchar_t path[MAX_PATH + 16] = L"";
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 1;
    wchar_t* dot = wcsrchr(path, L'.');
    if (dot)
        *dot = 0;
    wcscat(path, L".started");
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(file);
    return 0;
}
