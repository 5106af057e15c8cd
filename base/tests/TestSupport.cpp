#include "base/tests/TestSupport.h"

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

} // namespace basetest
