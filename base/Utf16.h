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

// Stepping over UTF-16 by code point, the walk that the strings (forward),
// the text buffer and the editing engine share (their bulk counts have
// faster paths of their own; a string's backward step keeps accepting a
// lone high surrogate, as its callers expect). A surrogate pair is one code point; a surrogate that
// is not part of a pair is broken data.

// The units of the code point that starts at pos (pos < units): 1, 2 for a
// pair, 0 for a broken surrogate.
inline int UnitsOfCodePointAt(const wchar_t* s, int units, int pos) {
    const uint32_t u = s[pos];
    if (!IsSurrogate(u))
        return 1;
    return IsHighSurrogate(u) && pos + 1 < units && IsLowSurrogate(s[pos + 1]) ? 2 : 0;
}

// Steps pos (< units) over one code point; answers the code point, or -1
// with pos unchanged on broken data.
inline int32_t StepForward(const wchar_t* s, int units, int& pos) {
    const int n = UnitsOfCodePointAt(s, units, pos);
    if (n == 0)
        return -1;
    const int32_t c = n == 2 ? static_cast<int32_t>(JoinSurrogates(s[pos], s[pos + 1])) : s[pos];
    pos += n;
    return c;
}

// Steps pos (> 0) back over the code point before it; answers the code
// point, or -1 with pos unchanged on broken data.
inline int32_t StepBack(const wchar_t* s, int& pos) {
    const uint32_t u = s[pos - 1];
    if (!IsSurrogate(u)) {
        --pos;
        return static_cast<int32_t>(u);
    }
    if (!IsLowSurrogate(u) || pos < 2 || !IsHighSurrogate(s[pos - 2]))
        return -1;
    pos -= 2;
    return static_cast<int32_t>(JoinSurrogates(s[pos], u));
}

// The unit offset of code point index (>= 0) in the first units units. Past
// the end every further code point counts one unit (the virtual space
// after a line); -1 on broken data before it.
inline int UnitOfCodePoint(const wchar_t* s, int units, int index) {
    int pos = 0;
    for (int i = 0; i < index; ++i) {
        if (pos >= units)
            return units + (index - i);
        const int n = UnitsOfCodePointAt(s, units, pos);
        if (n == 0)
            return -1;
        pos += n;
    }
    return pos;
}

// Code points in the first units units of valid text (each low surrogate
// closes a pair, so it is not counted).
inline int CountCodePoints(const wchar_t* s, int units) {
    int lows = 0;
    for (int i = 0; i < units; ++i)
        lows += IsLowSurrogate(s[i]);
    return units - lows;
}

} // namespace tlib
