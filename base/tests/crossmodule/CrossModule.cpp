/*
 * The DLL side of the boundary: exceptions are thrown here, and strings are created or destroyed
 * here, for callers in other modules to catch and use.
 */
#include "base/tests/crossmodule/CrossModule.h"

#include "base/TException.h"
#include "framework/Exception.h"

#include <cwchar>

namespace crossmodule {

void ThrowFrameworkException(const char* text) {
    throw fw::Exception(text);
}

void ThrowBaseException(const wchar_t* text) {
    throw tlib::TException(L"CrossModule::ThrowBaseException() - %ls", text);
}

tlib::TString MakeString(const wchar_t* text) {
    tlib::TString s(static_cast<uint32_t>(std::wcslen(text)), text);
    return s + tlib::TString(0x10000, 1);
}

uint32_t ConsumeString(tlib::TString s) {
    // s is destroyed in the DLL when the function returns.
    return s._GetLength();
}

} // namespace crossmodule
