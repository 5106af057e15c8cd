// What a document remembers about its file to tell its own saves apart from
// changes made by others: the size and the last-write time. A stamp read
// from a path that cannot be examined is invalid and equals no stamp, not
// even another invalid one, so a failure never hides a change.
//
// A load takes the stamp from the handle it reads through, before the first
// byte: that is the file the text came from, even when another program
// replaces or rewrites the path while the load runs. Comparing it with the
// path's stamp afterwards tells whether the text still is the file's.
#pragma once

#include <cstdint>

class CFileStamp {
public:
    // The invalid stamp.
    CFileStamp() = default;
    CFileStamp(uint64_t size, uint64_t lastWriteTime)
        : valid(true), size(size), lastWriteTime(lastWriteTime) {}

    // The stamp of the file at path now; invalid when the path is missing, a
    // folder, or its attributes cannot be read, and where only a name that
    // differs in letter case answers to it (IFileApi::LookAlikeOf): that is
    // another file.
    static CFileStamp Read(const wchar_t* path);
    // The stamp of the open file behind handle (a HANDLE); invalid when the
    // handle cannot be examined or is a folder.
    static CFileStamp OfHandle(void* handle);

    bool IsValid() const { return valid; }
    uint64_t Size() const { return size; }
    uint64_t LastWriteTime() const { return lastWriteTime; }

    bool operator==(const CFileStamp& other) const {
        return valid && other.valid && size == other.size && lastWriteTime == other.lastWriteTime;
    }
    bool operator!=(const CFileStamp& other) const { return !(*this == other); }

private:
    bool valid = false;
    uint64_t size = 0;
    uint64_t lastWriteTime = 0; // FILETIME units
};
