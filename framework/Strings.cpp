/*
 * Converts between code page 1252 bytes and UTF-16 in two passes each way. The first call asks for
 * the output length, and the second fills a buffer of exactly that length.
 */
#include "Strings.h"

#include "Exception.h"
#include "base/WinApi.h"

namespace fw {

namespace {
constexpr UINT kCodePage = 1252;
}

std::wstring AnsiToWide(const std::string& text) {
    // Empty input returns early, because the conversion functions treat a length of zero as an
    // error.
    if (text.empty())
        return std::wstring();
    int size = static_cast<int>(text.size());
    int units = MultiByteToWideChar(kCodePage, 0, text.data(), size, nullptr, 0);
    if (units <= 0)
        throw Exception("AnsiToWide() - MultiByteToWideChar() failed");
    std::wstring result(static_cast<size_t>(units), L'\0');
    // A second pass that writes a different count than the first reported is treated as a failure
    // as well.
    if (MultiByteToWideChar(kCodePage, 0, text.data(), size, &result[0], units) != units)
        throw Exception("AnsiToWide() - MultiByteToWideChar() failed");
    return result;
}

std::string WideToAnsi(const std::wstring& text) {
    if (text.empty())
        return std::string();
    int size = static_cast<int>(text.size());
    int bytes = WideCharToMultiByte(kCodePage, 0, text.data(), size, nullptr, 0, "?", nullptr);
    if (bytes <= 0)
        throw Exception("WideToAnsi() - WideCharToMultiByte() failed");
    std::string result(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(kCodePage, 0, text.data(), size, &result[0], bytes, "?", nullptr) !=
        bytes)
        throw Exception("WideToAnsi() - WideCharToMultiByte() failed");
    return result;
}

} // namespace fw
