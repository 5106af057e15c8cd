/*
 * Converts between std::wstring and tlib::TString and prints strings readably in gtest messages.
 * It also gives each test its own temporary folder and whole-file byte reads and writes through
 * the Win32 file API.
 */
#include "LogicTestSupport.h"

#include "base/WinApi.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace tlib {
// Lets gtest show a TString as quoted text escaped by Narrow.
void PrintTo(const TString& s, std::ostream* os) {
    *os << '"' << logictest::Narrow(logictest::W(s)) << '"';
}
} // namespace tlib

namespace logictest {

tlib::TString S(const std::wstring& text) {
    return tlib::TString(uint32_t(text.size()), text.data());
}

std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char buffer[12];
            snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
            out += buffer;
        }
    }
    return out;
}

CTempFolder::CTempFolder() {
    wchar_t base[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, base);
    static int counter = 0;
    // The process id and a per-process counter give each object its own folder name.
    path = std::wstring(base, n) + L"qblogic-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++counter);
    CreateDirectoryW(path.c_str(), nullptr);
}

CTempFolder::~CTempFolder() {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            // Clearing the attributes first lets DeleteFileW remove read-only files.
            SetFileAttributesW(File(name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(File(name).c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

std::wstring CTempFolder::Listing() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    std::wstring out;
    for (const std::wstring& name : names)
        out += (out.empty() ? L"" : L",") + name;
    return out;
}

std::string ReadFileBytes(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // A file that cannot be opened reads as "<missing>", so tests can compare it like content.
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // Stops at a failed call or a zero-byte read, which marks the end of the file.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // On failure, ASSERT_NE records a fatal failure and returns from this function only.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

} // namespace logictest
