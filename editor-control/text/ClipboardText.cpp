/*
 * Converts newlines and stray units between the editor's text and clipboard text, each direction
 * in one pass into a std::wstring.
 */
#include "editor-control/text/ClipboardText.h"

namespace Inkwell {
namespace ClipboardText {

std::wstring ToClipboard(const tlib::TString& text, int newlines) {
    std::wstring out;
    // The size is exact when newlines is right: "a\nb" with 1 gives "a\r\nb" plus the NUL, 5
    // units.
    out.reserve(text.length + static_cast<size_t>(newlines) + 1);
    const wchar_t* s = text.GetData();
    for (uint32_t i = 0; i < text.length; ++i) {
        wchar_t c = s[i];
        if (c == L'\n') {
            out.push_back(L'\r');
            out.push_back(L'\n');
        } else if (c == 0) {
            // A NUL inside the text would end it on the clipboard, which is read up to its first
            // NUL.
            out.push_back(L'?');
        } else {
            out.push_back(c);
        }
    }
    out.push_back(0);
    return out;
}

tlib::TString FromClipboard(const std::wstring& units) {
    std::wstring out;
    out.reserve(units.size());
    size_t n = units.size();
    for (size_t i = 0; i < n; ++i) {
        wchar_t c = units[i];
        if (c == L'\r' && i + 1 < n && units[i + 1] == L'\n')
            continue;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
                out.push_back(c);
                out.push_back(units[++i]);
            } else {
                out.push_back(0xFFFD);
            }
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return tlib::TString(static_cast<uint32_t>(out.size()), out.data());
}

} // namespace ClipboardText
} // namespace Inkwell
