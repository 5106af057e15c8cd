// TString and std::wstring back and forth, and readable text of both for
// GoogleTest's messages.
#pragma once

#include "base/TString.h"

#include <ostream>
#include <string>

namespace tlib {
// Lets GoogleTest print strings in failure messages.
void PrintTo(const TString& s, std::ostream* os);
} // namespace tlib

namespace testsupport {

tlib::TString T(const std::wstring& text);
std::wstring W(const tlib::TString& s);
// Printable ASCII as it is, any other unit as \xHHHH.
std::string Narrow(const std::wstring& text);

} // namespace testsupport
