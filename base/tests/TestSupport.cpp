/*
 * Builds tlib::TString test values from NUL-terminated wide text or from raw code units, and reads
 * a string's reference counter.
 */
#include "base/tests/TestSupport.h"

#include <cwchar>

namespace basetest {

tlib::TString S(const wchar_t* text) {
    return tlib::TString(static_cast<uint32_t>(std::wcslen(text)), text);
}

tlib::TString Units(std::initializer_list<uint16_t> units) {
    std::wstring text;
    for (uint16_t u : units)
        text += static_cast<wchar_t>(u);
    // The explicit length keeps NUL units in the string.
    return tlib::TString(static_cast<uint32_t>(text.size()), text.data());
}

uint32_t RefCountOf(const tlib::TString& s) {
    uint32_t* counter = *reinterpret_cast<uint32_t* const*>(&s);
    return counter ? *counter : 0;
}

} // namespace basetest
