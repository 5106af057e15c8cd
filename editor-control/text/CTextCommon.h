// Small helpers shared by the source files of CText.
#pragma once

#include "framework/Exception.h"

#include <climits>
#include <cstdint>
#include <new>

namespace Inkwell {
namespace TextCommon {

const int kBufferStep = 16384;   // units of the stored text
const int kLineBufferStep = 128; // units of the line buffer
const int kLineStep = 256;       // entries of the line arrays
// An edited line this long (in units) gets room in front of it, so that
// for a change near its start the units before the change move instead of
// those after it.
const int kFrontRoomLine = 1024;

[[noreturn]] inline void Fail(const char* text) {
    throw fw::Exception(text);
}

// The smallest multiple of step strictly above n (n >= 0).
inline int64_t StepAbove(int64_t n, int step) {
    return n + step - n % step;
}

// A size that must fit the text's 32-bit counts; a text that would not fit
// is treated like memory that cannot be had.
inline int CheckedSize(int64_t n) {
    if (n < 0 || n > INT_MAX)
        throw std::bad_alloc();
    return static_cast<int>(n);
}

inline void FillSpaces(wchar_t* p, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = L' ';
}

} // namespace TextCommon
} // namespace Inkwell
