/*
 * Whole-file helpers over Win32 handles, plus a way to have Unix programs act on test files under
 * Wine. ReadBytes and WriteBytes move entire contents, and RemoveTree clears attributes and
 * recurses into subfolders. RunUnixProgram turns each Windows path into its Unix name and starts a
 * program from /bin. Because the end of that program cannot be awaited, RunUnixProgramUntil polls
 * a caller's condition for up to ten seconds. WriteFromOutside, RenameFromOutside, MakeFifo and
 * RemoveFifo each pass it the condition that shows their effect.
 */
#include "tests/support/TestFiles.h"

#include "tests/support/CTempFolder.h"

#include "base/WinApi.h"

#include <vector>

namespace testsupport {

std::string ReadBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string bytes;
    // A 64 KiB chunk: a 200000-byte file takes three full reads and one of 3392 bytes, then a read
    // of zero bytes.
    std::vector<char> chunk(65536);
    DWORD got = 0;
    // ReadFile reports end of file as success with zero bytes, which ends the loop; a read error
    // also ends it, and what was read so far is returned.
    while (ReadFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        bytes.append(chunk.data(), got);
    CloseHandle(file);
    return bytes;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // An empty string skips WriteFile, so the file is just created or truncated to zero bytes; a
    // short write counts as failure.
    bool ok = bytes.empty() ||
              (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size());
    // The handle is closed even when writing failed; the result is true only when both the close
    // and the write succeeded.
    return CloseHandle(file) && ok;
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveTree(const std::wstring& path) {
    std::wstring folder = path;
    // Trailing backslashes are stripped so "C:\t\" and "C:\t" behave alike; "" and "\" both end up
    // empty and return at once.
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    if (folder.empty())
        return;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + L"\\" + name;
            // Clearing the attributes first lets DeleteFileW and RemoveDirectoryW remove read-only
            // entries.
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // The folder's own read-only attribute would also stop RemoveDirectoryW.
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(folder.c_str());
}

bool RunUnixProgram(const std::wstring& program, const std::vector<std::wstring>& paths,
                    const std::wstring& options) {
    // Wine's own export: the Unix name of a Windows path, allocated on the
    // process heap.
    typedef char*(__cdecl * TUnixName)(const wchar_t*);
    // Looked up at run time: on Windows without Wine the export is absent, unixName is null and
    // false is returned.
    const TUnixName unixName = reinterpret_cast<TUnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    const std::wstring binary = L"Z:\\bin\\" + program;
    if (!unixName || GetFileAttributesW(binary.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // The command line is the bare program name, then the options, then each Unix path in quotes,
    // e.g. cp -rT "/tmp/a" "/tmp/b".
    std::wstring command = program;
    if (!options.empty())
        command += L" " + options;
    for (const std::wstring& path : paths) {
        char* name = unixName(path.c_str());
        if (!name)
            return false;
        // Wine hands the arguments on to the Unix program as UTF-8.
        const int units = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
        std::wstring wide(static_cast<size_t>(units > 0 ? units : 1), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, name, -1, &wide[0], units);
        wide.resize(wcslen(wide.c_str()));
        HeapFree(GetProcessHeap(), 0, name);
        command += L" \"" + wide + L"\"";
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(binary.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    // Wine can neither wait for a Unix program nor tell its exit code:
    // callers wait for its effect. Nor does it give handles for one: the
    // process handle comes back null and the thread handle as whatever its
    // own memory held, which may be the value of a handle of ours (closing
    // it closed a test's pipe, whose value a file watch's event then took).
    if (process.hProcess) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

namespace {
// Whether a search finds the name (Wine reports no attributes for a FIFO).
bool Found(const std::wstring& path) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(path.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return true;
}

// Polls for up to ten seconds.
template <class Pred> bool Within10s(Pred done) {
    // Checks every 10 ms; the unsigned difference of tick counts stays correct across a
    // GetTickCount wrap-around.
    for (DWORD start = GetTickCount(); !done(); Sleep(10)) {
        if (GetTickCount() - start > 10000)
            return false;
    }
    return true;
}
} // namespace

bool RunUnixProgramUntil(const std::wstring& program, const std::vector<std::wstring>& paths,
                         const std::function<bool()>& done, const std::wstring& options) {
    return RunUnixProgram(program, paths, options) && Within10s(done);
}

bool WriteFromOutside(const std::wstring& folder, const std::wstring& name,
                      const std::string& bytes) {
    // The bytes are first written under the exact name in a separate folder. With -rT, cp copies
    // that folder's contents into folder, so the name keeps its letter case. The side folder is
    // removed when the function returns.
    const CTempFolder side;
    if (!WriteBytes(side.PathOf(name), bytes))
        return false;
    // Compares names exactly, case included, because a Windows lookup would also match a name that
    // differs only in case.
    const auto placed = [&] {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        bool named = false;
        do {
            named = named || name == found.cFileName;
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return named;
    };
    // Reading back through Windows confirms that opening the name yields the new bytes.
    return RunUnixProgramUntil(L"cp", {side.Path(), folder}, placed, L"-rT") &&
           ReadBytes(folder + L"\\" + name) == bytes;
}

bool RenameFromOutside(const std::wstring& from, const std::wstring& to) {
    // Done once a search no longer finds the source name.
    return RunUnixProgramUntil(L"mv", {from, to}, [&] { return !Found(from); });
}

bool MakeFifo(const std::wstring& path) {
    return RunUnixProgramUntil(L"mkfifo", {path}, [&] { return Found(path); });
}

bool RemoveFifo(const std::wstring& path) {
    return RunUnixProgramUntil(L"rm", {path}, [&] { return !Found(path); });
}

} // namespace testsupport
