#include "app/AppStrings.h"

#include "base/WinApi.h"
#include "framework/Exception.h"

#include <vector>

namespace qb {

namespace {
constexpr UINT CodePage = 1252;

// Every measure here is in UTF-16 units (the length field), never in code
// points (_GetLength): a character outside the BMP is two units, and a path
// may hold any units, even a lone surrogate, which _GetLength refuses.
int32_t LastSeparator(const tlib::TString& path) {
    const wchar_t* units = path.GetData();
    for (int32_t i = static_cast<int32_t>(path.length) - 1; i >= 0; --i) {
        if (units[i] == L'\\' || units[i] == L':')
            return i;
    }
    return -1;
}
} // namespace

std::string WideToAnsiString(const tlib::TString& text) {
    if (text.IsEmpty())
        return std::string();
    const int units = static_cast<int>(text.length);
    int size =
        WideCharToMultiByte(CodePage, 0, text.GetData(), units, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        throw fw::Exception("WideToAnsiString() - WideCharToMultiByte() failed (0)");
    std::string result(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CodePage, 0, text.GetData(), units, &result[0], size, nullptr,
                            nullptr) != size)
        throw fw::Exception("WideToAnsiString() - WideCharToMultiByte() failed (1)");
    return result;
}

tlib::TString AnsiToTString(const std::string& text) {
    if (text.empty())
        return tlib::TString();
    const int bytes = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CodePage, 0, text.data(), bytes, nullptr, 0);
    if (size <= 0)
        throw fw::Exception("AnsiToTString() - MultiByteToWideChar() failed (0)");
    std::vector<wchar_t> units(static_cast<size_t>(size));
    if (MultiByteToWideChar(CodePage, 0, text.data(), bytes, units.data(), size) != size)
        throw fw::Exception("AnsiToTString() - MultiByteToWideChar() failed (1)");
    return tlib::TString(static_cast<uint32_t>(size), units.data());
}

std::string EscapeAmpersands(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        result += c;
        if (c == '&')
            result += '&';
    }
    return result;
}

// Unit offsets, not code points: a separator is never part of a pair.
tlib::TString FolderPart(const tlib::TString& path) {
    return tlib::TString(static_cast<uint32_t>(LastSeparator(path) + 1), path.GetData());
}

std::wstring ToWide(const tlib::TString& text) {
    return std::wstring(text.GetData(), text.length);
}

tlib::TString ToTString(const std::wstring& text) {
    return tlib::TString(static_cast<uint32_t>(text.size()), text.data());
}

} // namespace qb
