/*
 * Converts between TString and std::wstring unit for unit with an explicit length, so embedded
 * NULs survive, and renders text as quoted ASCII for GoogleTest messages.
 */
#include "tests/support/TStringText.h"

#include <cstdint>
#include <cstdio>

namespace tlib {

void PrintTo(const TString& s, std::ostream* os) {
    *os << '"' << testsupport::Narrow(testsupport::W(s)) << '"';
}

} // namespace tlib

namespace testsupport {

tlib::TString T(const std::wstring& text) {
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
            // Four hex digits cover every 16-bit unit: U+00E9 becomes \x00E9, seven characters,
            // well within the buffer.
            snprintf(hex, sizeof hex, "\\x%04X", static_cast<unsigned>(c));
            out += hex;
        }
    }
    return out;
}

} // namespace testsupport
