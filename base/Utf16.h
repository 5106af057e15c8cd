// UTF-16 helpers shared by the strings, the builder and the streams.
#pragma once

#include <cstdint>

namespace tlib {

inline bool IsHighSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}
inline bool IsSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}
inline wchar_t HighSurrogateOf(uint32_t codePoint) {
    return static_cast<wchar_t>(0xD800 | ((codePoint - 0x10000) >> 10));
}
inline wchar_t LowSurrogateOf(uint32_t codePoint) {
    return static_cast<wchar_t>(0xDC00 | ((codePoint - 0x10000) & 0x3FF));
}
inline uint32_t JoinSurrogates(uint32_t high, uint32_t low) {
    return (((high & 0x3FF) << 10) | (low & 0x3FF)) + 0x10000;
}

} // namespace tlib
