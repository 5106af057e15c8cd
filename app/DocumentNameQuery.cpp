#include "app/DocumentNameQuery.h"

#include <cstdint>

namespace qb {

namespace {
bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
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
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() &&
            static_cast<uint16_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<uint16_t>(text[i + 1]) <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            continue;
        PutUtf8(out, c);
    }
    return out;
}

} // namespace qb
