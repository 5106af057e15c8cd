// Codex::IFileApi: the file system calls of the save paths, one virtual each,
// so that tests can make any of them fail (see CFaultyFileApi).
//
// Each call behaves like the Win32 call it names and reports failure the same
// way: a false result (or INVALID_HANDLE_VALUE, INVALID_FILE_ATTRIBUTES) with
// the reason in GetLastError.
//
// Code that takes an IFileApi* treats null as "the current one": the system's,
// unless a test has put another in place with CFileApiOverride. The override
// is per module (the base library is linked statically into each), and is
// meant for tests only: it is not guarded against other threads.
#pragma once

#include "base/WinApi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Codex {

// The path the system reaches an open file by ("\\?\X:\..."), every link
// and drive letter resolved; empty when it cannot tell.
std::wstring FinalPathOf(HANDLE file);

// What a name opens now, as the file system tells it from an open handle.
struct SFileKey {
    DWORD volumeSerial = 0;
    uint64_t index = 0;
    DWORD links = 0;
    // The file's own path ("\\?\X:\..."), every link followed and each
    // name spelled as stored; empty when the system cannot tell it.
    std::wstring finalPath;

    bool SameFile(const SFileKey& other) const {
        return volumeSerial == other.volumeSerial && index == other.index;
    }
};

class IFileApi {
public:
    virtual ~IFileApi() = default;

    // CreateFileW with no security attributes and no template.
    virtual HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD creation,
                          DWORD flags) = 0;
    virtual BOOL Read(HANDLE handle, void* data, DWORD bytes, DWORD* read) = 0;
    virtual BOOL Write(HANDLE handle, const void* data, DWORD bytes, DWORD* written) = 0;
    // SetEndOfFile at the current position.
    virtual BOOL SetEnd(HANDLE handle) = 0;
    // SetFilePointerEx: moves the file pointer by distance from method
    // (FILE_BEGIN, FILE_CURRENT, FILE_END); *position (when not null) gets
    // the new position.
    virtual BOOL Seek(HANDLE handle, int64_t distance, DWORD method, int64_t* position) = 0;
    // FlushFileBuffers.
    virtual BOOL Flush(HANDLE handle) = 0;
    // CloseHandle.
    virtual BOOL Close(HANDLE handle) = 0;
    // ReplaceFileW(replaced, replacement, no backup,
    // REPLACEFILE_IGNORE_MERGE_ERRORS).
    virtual BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) = 0;
    // MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
    virtual BOOL Move(const wchar_t* from, const wchar_t* to) = 0;
    // DeleteFileW.
    virtual BOOL Delete(const wchar_t* path) = 0;
    virtual DWORD GetAttributes(const wchar_t* path) = 0;
    virtual BOOL SetAttributes(const wchar_t* path, DWORD attributes) = 0;
    // Opens path for its attributes only (every sharing allowed, links
    // followed) and reads the key of the file it opens: FALSE when nothing
    // opens there, or what opens is a folder or no disk file.
    virtual BOOL Identify(const wchar_t* path, SFileKey* key) = 0;
    // How many names of path's folder spell path's file name, letter case
    // aside (a search for the name followed by "*"): 0 or 1, except on a
    // file system that tells letter case apart.
    virtual DWORD CountSpellings(const wchar_t* path) = 0;
    // MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH): never onto a file that
    // to already opens.
    virtual BOOL MoveNew(const wchar_t* from, const wchar_t* to) = 0;
    // Whether path's folder tells names that differ only in letter case
    // apart, so that two such names are two files (see TellsCaseApartOn).
    virtual BOOL TellsCaseApart(const wchar_t* path) = 0;

    // The file that answers to path when path's own file is gone: where the
    // exact spelling of a part (a folder or the name) does not exist, Wine
    // takes one that differs from it only in letter case (see
    // PathSpellings.h). Returns the full path of what the system opens then,
    // every part spelled as on disk, when path's folder tells letter case
    // apart, so that the file is another one; empty when path's exact
    // spelling exists, nothing answers to it, the spelling cannot be told,
    // or the folder is one where both spellings name one file (Windows).
    std::wstring LookAlikeOf(const wchar_t* path);
    // Every file or folder that answers to path without being its exact
    // spelling (at most kMostOthers), on a folder that tells letter case
    // apart and when path's exact spelling is missing; otherwise none. What
    // the system opens comes first where it is among them.
    std::vector<std::wstring> LookAlikesOf(const wchar_t* path);

    // The system's calls.
    static IFileApi& System();
    // The one in place now: the system's unless overridden.
    static IFileApi& Current();
    // api when not null, otherwise Current().
    static IFileApi& Resolve(IFileApi* api) { return api ? *api : Current(); }

private:
    friend class CFileApiOverride;
    static IFileApi* current;
};

// Whether a folder tells names that differ only in letter case apart:
// never on Windows, whose names match without regard to case (a folder made
// case-sensitive there opens only exact names, so no other name answers);
// under Wine (a folder on a Unix file system) unless the volume's file
// system, as the system names it, keeps no letter case apart.
bool TellsCaseApartOn(bool underWine, const wchar_t* fileSystem);

// Puts api in place as the current one for its lifetime, then restores the
// one before it.
class CFileApiOverride {
public:
    explicit CFileApiOverride(IFileApi& api) : previous(IFileApi::current) {
        IFileApi::current = &api;
    }
    CFileApiOverride(const CFileApiOverride&) = delete;
    CFileApiOverride& operator=(const CFileApiOverride&) = delete;
    ~CFileApiOverride() { IFileApi::current = previous; }

private:
    IFileApi* previous;
};

} // namespace Codex
