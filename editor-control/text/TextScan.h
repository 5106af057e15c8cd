// Scans over UTF-16 units used by CText: counting characters and newlines,
// validating surrogate pairs, and the one pass that copies a text into the
// stored buffer while it builds the line index.
//
// The long scans have an SSE2 path (chosen at run time) and a plain one that
// gives the same results.
#pragma once

#include <cstdint>

namespace Inkwell {
namespace TextScan {

inline bool IsHigh(unsigned u) {
    return (u & 0xFC00) == 0xD800;
}
inline bool IsLow(unsigned u) {
    return (u & 0xFC00) == 0xDC00;
}
inline bool IsSurrogate(unsigned u) {
    return (u & 0xF800) == 0xD800;
}

// Characters in units units of valid UTF-16 (a pair counts once).
int CountChars(const wchar_t* p, int units);
// Validates units units (each high surrogate followed by a low one, no lone
// low surrogate; a pair may not be cut by the end). Returns false at the
// first fault; otherwise *chars receives the number of characters.
bool CountCharsChecked(const wchar_t* p, int units, int* chars);
// Units that the first chars characters of valid UTF-16 occupy.
int UnitsOfChars(const wchar_t* p, int chars);
// Number of U+000A units.
int CountNewlines(const wchar_t* p, int units);

struct SCopyResult {
    int size;      // units written
    int pairs;     // surrogate pairs written
    bool stripped; // spaces before a newline were dropped
};

// Copies units units of src (which ends with a newline, or is empty) to dst,
// dropping every run of spaces directly before a newline. For the k-th
// newline (k from 1) it stores the unit offset and the character index of the
// line after it in lineStarts[k] and lineCharStarts[k]. Entry 0 is left alone;
// both arrays must hold at least (newlines + 2) entries, as the last one may
// be written with a value of no meaning. Returns false on invalid UTF-16 (dst
// is then partly written).
bool CopyAndIndex(const wchar_t* src, int units, wchar_t* dst, int* lineStarts, int* lineCharStarts,
                  SCopyResult* result);

} // namespace TextScan
} // namespace Inkwell
