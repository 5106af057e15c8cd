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

// The invisible characters that change the direction of what follows them.
bool IsDirectionMark(uint32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// "\x1B" or "\u200E": the character's code in hexadecimal.
std::wstring Escaped(uint32_t c) {
    const wchar_t* digits = L"0123456789ABCDEF";
    std::wstring out = c <= 0xFF ? L"\\x" : L"\\u";
    for (int shift = c <= 0xFF ? 4 : 12; shift >= 0; shift -= 4)
        out += digits[(c >> shift) & 0xF];
    return out;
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
    // What is shown as it is, an escape for what would steer the terminal
    // or turn the line around unseen, a broken surrogate as U+FFFD; then
    // the system's UTF-8.
    std::wstring shown;
    const int units = static_cast<int>(text.size());
    for (int at = 0; at < units;) {
        const int n = tlib::UnitsOfCodePointAt(text.data(), units, at);
        const uint32_t c = static_cast<uint16_t>(text[at]);
        if (n == 0)
            shown += L'\xFFFD';
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || IsDirectionMark(c))
            shown += Escaped(c);
        else
            shown.append(text, static_cast<size_t>(at), static_cast<size_t>(n));
        at += n == 0 ? 1 : n;
    }
    const int size = static_cast<int>(shown.size());
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, shown.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, shown.data(), size, &out[0], bytes, nullptr, nullptr);
    return out;
}

} // namespace qb
