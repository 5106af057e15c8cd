/*
 * Implements IFileApi by forwarding each call to the Win32 function it names, plus the helpers
 * that need more than one system call. Identify and TellsCaseApart open their own short-lived
 * handles (closed by TWinHandle), and Identify fills the key's final path through FinalPathOf.
 * LookAlikeOf and LookAlikesOf build on the PathSpellings walks, asking the cheap per-part lookup
 * before any folder listing. Current() returns the override set by CFileApiOverride, or the
 * process-wide system instance when there is none.
 */
#include "base/IFileApi.h"

#include "base/PathSpellings.h"
#include "base/WinHandle.h"

#include <algorithm>
#include <vector>

namespace Codex {

std::wstring FinalPathOf(HANDLE file) {
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    // A first try with MAX_PATH + 1 units, then one retry at the reported size; if the path grew
    // longer between the two calls, the result is empty.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD length =
            GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
        if (length == 0)
            return std::wstring();
        // On success the length excludes the NUL, so a length below the buffer size means the
        // whole path fit.
        if (length < buffer.size())
            return std::wstring(buffer.data(), length);
        // Too small: length is the size needed, its NUL included.
        buffer.resize(length + 1);
    }
    return std::wstring();
}

namespace {

class CSystemFileApi : public IFileApi {
public:
    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                  DWORD flags) override {
        return CreateFileW(path, access, share, nullptr, creation, flags, nullptr);
    }
    BOOL Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) override {
        return ReadFile(handle, data, bytes, read, nullptr);
    }
    BOOL SetEnd(HANDLE handle) override { return SetEndOfFile(handle); }
    BOOL Seek(HANDLE handle, int64_t distance, DWORD method, int64_t* position) override {
        LARGE_INTEGER to, now;
        to.QuadPart = distance;
        // *position is written only when the move succeeded, and only when the caller asked for
        // it.
        if (!SetFilePointerEx(handle, to, &now, method))
            return FALSE;
        if (position)
            *position = now.QuadPart;
        return TRUE;
    }
    BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) override {
        return WriteFile(handle, data, bytes, written, nullptr);
    }
    BOOL Flush(HANDLE handle) override { return FlushFileBuffers(handle); }
    BOOL Close(HANDLE handle) override { return CloseHandle(handle); }
    BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) override {
        return ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr);
    }
    BOOL Move(const wchar_t* from, const wchar_t* to) override {
        return MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    BOOL Delete(const wchar_t* path) override { return DeleteFileW(path); }
    DWORD GetAttributes(const wchar_t* path) override { return GetFileAttributesW(path); }
    BOOL SetAttributes(const wchar_t* path, DWORD attributes) override {
        return SetFileAttributesW(path, attributes);
    }
    BOOL Identify(const wchar_t* path, SFileKey* key) override {
        // Opened for attributes only and with every sharing mode, so the open does not conflict
        // with handles other code holds on the same file.
        tlib::TWinHandle file(CreateFileW(path, FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        BY_HANDLE_FILE_INFORMATION information;
        // The disk-type check turns away pipes and devices, which have no stable volume serial or
        // file index.
        if (!file.Valid() || GetFileType(file.Get()) != FILE_TYPE_DISK ||
            !GetFileInformationByHandle(file.Get(), &information) ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
        key->volumeSerial = information.dwVolumeSerialNumber;
        // The two 32-bit halves are combined: high 1 and low 5 give 0x100000005.
        key->index =
            (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        key->links = information.nNumberOfLinks;
        key->finalPath = FinalPathOf(file.Get());
        return TRUE;
    }
    DWORD CountSpellings(const wchar_t* path) override {
        // The trailing "*" lists every name that begins with the file name. For "C:\d\a.txt" the
        // search finds "a.txt", "A.TXT" and "a.txt.bak", and only the first two are counted,
        // giving 2.
        const std::wstring pattern = std::wstring(path) + L"*";
        const wchar_t* name = path;
        for (const wchar_t* p = path; *p; ++p) {
            if (*p == L'\\' || *p == L'/' || *p == L':')
                name = p + 1;
        }
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW(pattern.c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return 0;
        DWORD count = 0;
        do {
            if (CompareStringOrdinal(found.cFileName, -1, name, -1, TRUE) == CSTR_EQUAL)
                count++;
        } while (FindNextFileW(find, &found));
        FindClose(find);
        return count;
    }
    BOOL MoveNew(const wchar_t* from, const wchar_t* to) override {
        return MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH);
    }
    BOOL TellsCaseApart(const wchar_t* path) override {
        // Worked out once per process, by looking for an export that only Wine's ntdll has.
        static const bool underWine =
            GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
        if (!underWine)
            return FALSE;
        // The file system is asked through a handle of the folder: asked by
        // the volume's root name, Wine reads the device, which it may refuse.
        const std::wstring given = path;
        const size_t end = given.find_last_of(L"\\/:");
        // The folder keeps its closing separator: "C:\d\f.txt" gives "C:\d\", and a bare name
        // gives ".".
        const std::wstring folder = end == std::wstring::npos ? L"." : given.substr(0, end + 1);
        wchar_t fileSystem[MAX_PATH + 1] = L"";
        tlib::TWinHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
        if (!handle.Valid() ||
            !GetVolumeInformationByHandleW(handle.Get(), nullptr, 0, nullptr, nullptr, nullptr,
                                           fileSystem, MAX_PATH + 1))
            fileSystem[0] = L'\0';
        return TellsCaseApartOn(true, fileSystem);
    }
};

} // namespace

bool TellsCaseApartOn(bool underWine, const wchar_t* fileSystem) {
    if (!underWine)
        return false;
    // Compared ordinally without regard to case, so "fat32" also matches. A null name never
    // matches, so it counts as telling case apart.
    for (const wchar_t* caseless : {L"FAT", L"FAT32", L"exFAT", L"CDFS"}) {
        if (fileSystem && CompareStringOrdinal(fileSystem, -1, caseless, -1, TRUE) == CSTR_EQUAL)
            return false;
    }
    return true;
}

std::wstring IFileApi::LookAlikeOf(const wchar_t* path) {
    bool known = false;
    // Most paths are spelled as on disk: one lookup per part tells so.
    if (!path || ExactSpellingOnDisk(path, &known) || !known || !TellsCaseApart(path))
        return std::wstring();
    return SpellingOnDisk(path);
}

std::vector<std::wstring> IFileApi::LookAlikesOf(const wchar_t* path) {
    const std::wstring opened = LookAlikeOf(path);
    if (opened.empty())
        return {};
    std::vector<std::wstring> all = SpellingsOf(path).others;
    const auto first = std::find(all.begin(), all.end(), opened);
    if (first == all.end())
        all.insert(all.begin(), opened);
    else
        std::rotate(all.begin(), first, first + 1);
    return all;
}

IFileApi* IFileApi::current = nullptr;

IFileApi& IFileApi::System() {
    // Built on first use and kept for the life of the process; it holds no state.
    static CSystemFileApi system;
    return system;
}

IFileApi& IFileApi::Current() {
    // current is set and restored only by CFileApiOverride.
    return current ? *current : System();
}

} // namespace Codex
