// Conversions between the framework's 8-bit strings (std::string holding code
// page 1252, whatever the system's ANSI code page is) and UTF-16.
#pragma once

#include "FrameworkApi.h"

#include <string>

namespace fw {

// Code page 1252 to UTF-16; every byte maps to one unit.
FW_API std::wstring AnsiToWide(const std::string& text);
// UTF-16 to code page 1252; units without a 1252 form become "?".
FW_API std::string WideToAnsi(const std::wstring& text);

} // namespace fw
