#include "app/filewatch/CFileStamp.h"

#include "base/WinApi.h"

CFileStamp CFileStamp::Read(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return CFileStamp();
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return CFileStamp();
    uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    uint64_t time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                    data.ftLastWriteTime.dwLowDateTime;
    return CFileStamp(size, time);
}
