/* A stand-in for the system's character map in the tests' private Wine
 * prefix: it records that it was started by creating a file named in
 * QB_CHARMAP_MARKER, then ends. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR line, int show) {
    wchar_t path[MAX_PATH];
    HANDLE file;
    (void)instance;
    (void)previous;
    (void)line;
    (void)show;
    if (!GetEnvironmentVariableW(L"QB_CHARMAP_MARKER", path, MAX_PATH))
        return 1;
    file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    CloseHandle(file);
    return 0;
}
