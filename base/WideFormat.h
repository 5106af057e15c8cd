// printf-style formatting of wide text with the Microsoft C runtime's rules
// (%s and %ls are wide strings). The length is measured with _vscwprintf:
// the "null buffer, size 0" idiom of _vsnwprintf returns -1 on the legacy
// runtime of real Windows.
#pragma once

#include <cstdarg>

namespace tlib {

// A new[]-allocated, NUL-terminated text; *length (when given) receives its
// length in units. Returns null when the runtime rejects the format.
wchar_t* FormatWide(const wchar_t* format, va_list args, int* length = nullptr);

} // namespace tlib
