#include "app/PathTools.h"

#include "app/AppStrings.h"
#include "app/HandoffRecord.h"
#include "app/logic/PathText.h"
#include "base/IFileApi.h"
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

namespace {
std::wstring FullPathOf(const std::wstring& path) {
    if (path.empty() || path.compare(0, 4, L"\\\\?\\") == 0 || path.compare(0, 4, L"\\\\.\\") == 0)
        return path;
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::vector<wchar_t> buffer(size + 1);
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    return length == 0 || length >= buffer.size() ? path : std::wstring(buffer.data(), length);
}
} // namespace

tlib::TString WithAbsolutePaths(const tlib::TString& commandLine) {
    tlib::TArray<tlib::TString> arguments;
    if (SplitCommandLine(commandLine, arguments) || arguments._GetCount() == 0)
        return commandLine;
    std::wstring line;
    // The program's name is read without escapes: it needs none.
    line += L'"' + ToWide(arguments[0]) + L'"';
    for (int32_t i = 1; i < arguments._GetCount(); ++i) {
        line += L' ';
        AppendQuotedArgument(line, FullPathOf(ToWide(arguments[i])));
    }
    return ToTString(line);
}

namespace {
// The system takes "/" as a separator too; the rest of the program (the
// folder of a pattern's matches, the key by which open documents and the
// recent list compare paths) knows only "\", so a path is made to use that
// alone.
std::wstring WithBackslashes(const tlib::TString& path) {
    std::wstring units = ToWide(path);
    for (wchar_t& unit : units) {
        if (unit == L'/')
            unit = L'\\';
    }
    return units;
}

// Where the root of an absolute path ends: the "\" after "X:" or after
// "\\server\share"; npos when the path has no such root.
size_t RootEnd(const std::wstring& path) {
    if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\')
        return 2;
    if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\') {
        size_t server = path.find(L'\\', 2);
        if (server == std::wstring::npos)
            return std::wstring::npos;
        return path.find(L'\\', server + 1);
    }
    return std::wstring::npos;
}

// The long form with each name that differs from the given one only in
// letter case spelled as given: only short names are replaced, and the
// letter case the user chose stays (a Save As in other letter case).
std::wstring KeepGivenCase(const std::wstring& given, const std::wstring& expanded) {
    std::wstring result;
    size_t g = 0, e = 0;
    for (;;) {
        size_t gEnd = given.find(L'\\', g), eEnd = expanded.find(L'\\', e);
        std::wstring gName = given.substr(g, gEnd == std::wstring::npos ? gEnd : gEnd - g);
        std::wstring eName = expanded.substr(e, eEnd == std::wstring::npos ? eEnd : eEnd - e);
        const bool sameButCase =
            CompareStringOrdinal(gName.c_str(), static_cast<int>(gName.size()), eName.c_str(),
                                 static_cast<int>(eName.size()), TRUE) == CSTR_EQUAL;
        result += sameButCase ? gName : eName;
        if ((gEnd == std::wstring::npos) != (eEnd == std::wstring::npos))
            return expanded; // another number of names: the system's form
        if (gEnd == std::wstring::npos)
            return result;
        result += L'\\';
        g = gEnd + 1;
        e = eEnd + 1;
    }
}

// "\\?\" followed by a drive or share path, spelled with "\" only: the
// system hands the rest to the file system as it is, with no "." or ".."
// resolved and no trailing dot or blank dropped.
bool IsVerbatimPath(const tlib::TString& path) {
    const wchar_t* p = path.GetData();
    return path.length > 4 && p[0] == L'\\' && p[1] == L'\\' && p[2] == L'?' && p[3] == L'\\' &&
           !IsDeviceNamespacePath(path);
}

// The plain form of a verbatim path names the same file only when the
// system's normalisation of plain paths leaves it as it is ("t.txt." would
// lose its dot and name "t.txt", "a\..\b" would become "b", "x\nul" a
// device).
bool SpellsTheSame(const tlib::TString& plain) {
    const std::wstring given = ToWide(plain);
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH || length != given.size())
        return false;
    // The drive letter's case names no other file.
    const size_t from =
        given.size() >= 2 && given[1] == L':' && towupper(given[0]) == towupper(full[0]) ? 1 : 0;
    return given.compare(from, std::wstring::npos, full + from, length - from) == 0;
}
} // namespace

tlib::TString MakeAbsolutePath(const tlib::TString& directory, const tlib::TString& path) {
    const tlib::TString plain = PlainPathForm(ToTString(WithBackslashes(path)));
    // A device keeps its name: resolving "." there would turn "\\.\pipe"
    // into another name.
    if (IsDeviceNamespacePath(plain))
        return plain;
    if (IsVerbatimPath(path) && !SpellsTheSame(plain)) {
        if (plain.length >= MAX_PATH)
            throw fw::Exception("Path too long");
        return path;
    }
    std::wstring given = ToWide(plain);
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

tlib::TString LongPathForm(const tlib::TString& path) {
    std::wstring given = ToWide(path);
    const size_t root = RootEnd(given);
    if (root == std::wstring::npos || IsDeviceNamespacePath(path) || IsVerbatimPath(path))
        return path;
    if (given[1] == L':')
        given[0] = towupper(given[0]);
    // The longest part of the path that exists is expanded; the rest (a file
    // not written yet) follows as it was given.
    std::wstring head = given, tail;
    for (;;) {
        wchar_t buffer[MAX_PATH];
        DWORD length = GetLongPathNameW(head.c_str(), buffer, MAX_PATH);
        if (length > 0 && length < MAX_PATH) {
            std::wstring result = KeepGivenCase(head, std::wstring(buffer, length)) + tail;
            if (result.size() >= MAX_PATH)
                break;
            if (result[1] == L':')
                result[0] = towupper(result[0]);
            return ToTString(result);
        }
        const size_t cut = head.find_last_of(L'\\');
        if (cut == std::wstring::npos || cut <= root)
            break;
        tail = head.substr(cut) + tail;
        head.resize(cut);
    }
    return ToTString(given);
}

tlib::TString CanonicalPath(const tlib::TString& directory, const tlib::TString& path) {
    return LongPathForm(MakeAbsolutePath(directory, path));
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
    // A name whose exact spelling is not on disk but that another spelling
    // answers to is handed on as given: opening it decides which file that
    // is (the search would name the other spelling's file, or each of
    // several, under the folders as given).
    if (!Codex::IFileApi::Current().LookAlikeOf(pattern.c_str()).empty()) {
        matches.Add(path);
        return matches;
    }
    WIN32_FIND_DATAW data;
    FindGuard find(FindFirstFileW(pattern.c_str(), &data));
    if (find.handle == INVALID_HANDLE_VALUE) {
        // A pipe or a device cannot be searched for: it names itself, and
        // opening it tells the user what it is.
        if (IsDeviceNamespacePath(path))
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
