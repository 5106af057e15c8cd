/*
 * Formats wide text in two passes, each over its own copy of the caller's va_list: the first
 * measures the length, the second writes into a buffer sized to fit.
 */
#include "base/WideFormat.h"

#include <cstdio>
#include <cwchar>

namespace tlib {

wchar_t* FormatWide(const wchar_t* format, va_list args, int* length) {
    if (!format)
        return nullptr;
    va_list measure;
    va_copy(measure, args);
    int n = _vscwprintf(format, measure);
    va_end(measure);
    if (n < 0)
        return nullptr;
    wchar_t* text = new wchar_t[static_cast<size_t>(n) + 1];
    va_list write;
    va_copy(write, args);
    int written = _vsnwprintf(text, static_cast<size_t>(n) + 1, format, write);
    va_end(write);
    // A count other than the measured one frees the buffer and answers null.
    if (written != n) {
        delete[] text;
        return nullptr;
    }
    text[n] = 0;
    if (length)
        *length = n;
    return text;
}

} // namespace tlib
