#include "app/DocumentNameQuery.h"

#include "base/Utf16.h"
#include "base/WinApi.h"

#include <cstdint>

namespace qb {

namespace {
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

bool ParseDocumentName(const void* data, size_t size, std::wstring& name) {
    if (data == nullptr || size == 0 || size % 2 != 0 || size / 2 > MaxDocumentNameUnits)
        return false;
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    std::wstring units(size / 2, L'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<wchar_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        if (units[i] == 0)
            return false;
    }
    name.swap(units);
    return true;
}

bool IsUnsavedDocumentCaption(const std::wstring& caption) {
    return EndsWith(caption, L"* - Quillbox") || EndsWith(caption, L"* - Admin Quillbox");
}

std::string TerminalText(const std::wstring& text) {
    // What stays, a broken surrogate as U+FFFD, then the system's UTF-8.
    std::wstring kept;
    const int units = static_cast<int>(text.size());
    for (int at = 0; at < units;) {
        const int n = tlib::UnitsOfCodePointAt(text.data(), units, at);
        const uint32_t c = static_cast<uint16_t>(text[at]);
        if (n == 0)
            kept += L'\xFFFD';
        else if (c >= 0x20 && (c < 0x7F || c > 0x9F))
            kept.append(text, static_cast<size_t>(at), static_cast<size_t>(n));
        at += n == 0 ? 1 : n;
    }
    const int size = static_cast<int>(kept.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, kept.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, kept.data(), size, &out[0], bytes, nullptr, nullptr);
    return out;
}

} // namespace qb
