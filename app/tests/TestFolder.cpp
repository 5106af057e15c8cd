/*
 * Creates a uniquely named folder under the system temporary path for one test, lets the test
 * write and read whole files in it, and deletes the folder with everything below it when the
 * object is destroyed. RemoveTree recurses into each subfolder before removing the folder itself.
 */
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {
// Expects folder to end with a backslash, since names are appended to it directly; attributes are
// cleared first so that read-only entries can still be deleted.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full + L"\\");
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}
} // namespace

CTestFolder::CTestFolder() {
    static unsigned counter = 0;
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    wchar_t name[64];
    // The process id and a per-process counter keep folders apart: the third folder of process
    // 1234 is qbapp-1234-2 with a trailing backslash.
    swprintf(name, 64, L"qbapp-%lu-%u\\", GetCurrentProcessId(), counter++);
    path = std::wstring(temp) + name;
    CreateDirectoryW(path.c_str(), nullptr);
}

CTestFolder::~CTestFolder() {
    RemoveTree(path);
}

std::wstring CTestFolder::Write(const std::wstring& name, const std::string& bytes) const {
    std::wstring full = path + name;
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    // An empty string leaves a zero-length file, which CREATE_ALWAYS has already created.
    if (!bytes.empty())
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return full;
}

std::string CTestFolder::Read(const std::wstring& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::string("<missing>");
    // One ReadFile call fills at most 1 << 20 = 1048576 bytes, so a longer file comes back cut
    // short, and a missing file comes back as the marker text.
    std::vector<char> buffer(1 << 20);
    DWORD got = 0;
    ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    CloseHandle(h);
    return std::string(buffer.data(), got);
}
