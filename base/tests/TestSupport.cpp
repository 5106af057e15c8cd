#include "base/tests/TestSupport.h"

#include "base/WinApi.h"

#include <algorithm>
#include <cwchar>

namespace tlib {

void PrintTo(const TString& s, std::ostream* os) {
    *os << '"' << basetest::Narrow(basetest::W(s)) << '"';
}

} // namespace tlib

namespace basetest {

tlib::TString S(const wchar_t* text) {
    return tlib::TString(static_cast<uint32_t>(std::wcslen(text)), text);
}

tlib::TString Units(std::initializer_list<uint16_t> units) {
    std::wstring text;
    for (uint16_t u : units)
        text += static_cast<wchar_t>(u);
    return tlib::TString(static_cast<uint32_t>(text.size()), text.data());
}

std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.length);
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[16];
            snprintf(hex, sizeof hex, "\\x%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

uint32_t RefCountOf(const tlib::TString& s) {
    uint32_t* counter = *reinterpret_cast<uint32_t* const*>(&s);
    return counter ? *counter : 0;
}

TempFolder::TempFolder() {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    EXPECT_GT(n, 0u);
    static int serial = 0;
    folder = std::wstring(temp) + L"qb-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
             std::to_wstring(++serial);
    EXPECT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
}

TempFolder::~TempFolder() {
    for (const std::wstring& name : Files()) {
        std::wstring path = PathOf(name.c_str());
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

std::vector<std::wstring> TempFolder::Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.push_back(name);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    std::sort(names.begin(), names.end());
    return names;
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.c_str());
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadBytes(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<cannot open>";
    std::string out;
    std::vector<char> chunk(65536);
    DWORD got = 0;
    while (::ReadFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
        out.append(chunk.data(), got);
    CloseHandle(h);
    return out;
}

bool WriteBytes(const std::wstring& path, const std::string& content) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == content.size();
}

} // namespace basetest
