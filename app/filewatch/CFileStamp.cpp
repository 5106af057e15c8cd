/*
 * Builds stamps either from a path's attribute data or from an open handle's file information,
 * both through Of. Of turns a folder into the invalid stamp and joins the split 32-bit halves of
 * the size and the write time into 64-bit values.
 */
#include "app/filewatch/CFileStamp.h"

#include "base/IFileApi.h"
#include "base/WinApi.h"

namespace {
CFileStamp Of(DWORD attributes, DWORD sizeHigh, DWORD sizeLow, const FILETIME& lastWrite) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return CFileStamp();
    // For example, sizeHigh 1 with sizeLow 5 gives 4294967301 bytes.
    uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    uint64_t time =
        (static_cast<uint64_t>(lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime;
    return CFileStamp(size, time);
}
} // namespace

CFileStamp CFileStamp::Read(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A non-empty LookAlikeOf result makes the stamp invalid even when the attributes were read.
    if (!path || !GetFileAttributesExW(path, GetFileExInfoStandard, &data) ||
        !Codex::IFileApi::Current().LookAlikeOf(path).empty())
        return CFileStamp();
    return Of(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime);
}

CFileStamp CFileStamp::OfHandle(void* handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!handle || handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return CFileStamp();
    return Of(info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftLastWriteTime);
}
