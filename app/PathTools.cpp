#include "app/PathTools.h"

#include "app/AppStrings.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <string>
#include <vector>

namespace qb {

namespace {
struct LocalFreeGuard {
    explicit LocalFreeGuard(void* p) : memory(p) {}
    ~LocalFreeGuard() { LocalFree(memory); }
    LocalFreeGuard(const LocalFreeGuard&) = delete;
    LocalFreeGuard& operator=(const LocalFreeGuard&) = delete;
    void* memory;
};

struct FindGuard {
    explicit FindGuard(HANDLE h) : handle(h) {}
    ~FindGuard() {
        if (handle != INVALID_HANDLE_VALUE)
            FindClose(handle);
    }
    FindGuard(const FindGuard&) = delete;
    FindGuard& operator=(const FindGuard&) = delete;
    HANDLE handle;
};

// "\\.\" begins a name in the device namespace ("\\.\pipe\x",
// "\\.\COM1"): it is kept as spelled, since canonicalising would take its
// "." for a folder and make "\\pipe\x" of it.
bool IsDeviceNamespace(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\.\\") == 0;
}
} // namespace

bool SplitCommandLine(const tlib::TString& commandLine, tlib::TArray<tlib::TString>& arguments) {
    arguments.Clear();
    std::wstring line = ToWide(commandLine);
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    if (argv == nullptr)
        return true;
    LocalFreeGuard guard(argv);
    for (int i = 0; i < count; ++i)
        arguments.Add(ToTString(argv[i]));
    return false;
}

tlib::TString MakeAbsolutePath(const tlib::TString& directory, const tlib::TString& path) {
    std::wstring given = ToWide(path);
    // The system takes "/" as a separator too; the rest of the program (the
    // folder of a pattern's matches, the key by which open documents and the
    // recent list compare paths) knows only "\\", so the path is made to use
    // that alone.
    for (wchar_t& unit : given) {
        if (unit == L'/')
            unit = L'\\';
    }
    if (IsDeviceNamespace(given))
        return ToTString(given);
    wchar_t joined[MAX_PATH];
    if (PathIsRelativeW(given.c_str())) {
        if (directory.length >= MAX_PATH)
            throw fw::Exception("Path too long");
        std::wstring dir = ToWide(directory);
        // The usual reason the join fails is a result past the limit: the
        // user is told that, not the name of the call.
        if (dir.size() + 1 + given.size() >= MAX_PATH)
            throw fw::Exception("Path too long");
        lstrcpynW(joined, dir.c_str(), MAX_PATH);
        if (!PathAppendW(joined, given.c_str()))
            throw fw::Exception("PathAppend() failed");
    } else {
        if (given.size() >= MAX_PATH)
            throw fw::Exception("Path too long");
        lstrcpynW(joined, given.c_str(), MAX_PATH);
    }
    wchar_t canonical[MAX_PATH];
    if (!PathCanonicalizeW(canonical, joined))
        throw fw::Exception("PathCanonicalize() failed");
    return ToTString(canonical);
}

tlib::TString CurrentDirectory() {
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::vector<wchar_t> buffer(size + 1);
    DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (size == 0 || length == 0 || length >= buffer.size())
        throw fw::Exception("GetCurrentDirectory() failed");
    return tlib::TString(length, buffer.data());
}

tlib::TArray<tlib::TString> FindMatchingFiles(const tlib::TString& path, const char* where) {
    tlib::TArray<tlib::TString> matches;
    const tlib::TString folder = FolderPart(path);
    std::wstring pattern = ToWide(path);
    WIN32_FIND_DATAW data;
    FindGuard find(FindFirstFileW(pattern.c_str(), &data));
    if (find.handle == INVALID_HANDLE_VALUE) {
        // A pipe or a device cannot be searched for: it names itself, and
        // opening it tells the user what it is.
        if (IsDeviceNamespace(pattern))
            matches.Add(path);
        return matches;
    }
    do {
        matches.Add(folder + ToTString(data.cFileName));
    } while (FindNextFileW(find.handle, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES)
        throw fw::Exception(std::string(where) + "() - FindNextFile() failed");
    return matches;
}

} // namespace qb
