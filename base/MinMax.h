// The base library's own max and min (the Win32 macros of the same names are
// removed by base/WinApi.h). On ties both return the first argument.
#pragma once

namespace tlib {

template <typename T> inline T max(const T& a, const T& b) {
    return a < b ? b : a;
}

template <typename T> inline T min(const T& a, const T& b) {
    return a > b ? b : a;
}

} // namespace tlib
