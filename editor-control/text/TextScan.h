// Scans over UTF-16 units used by CText: counting characters and newlines,
// validating surrogate pairs, indexing lines, and moving the entries of the
// line index.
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
// Offset of the first unit u in p[0..units), or units when there is none.
int FindUnit(const wchar_t* p, int units, wchar_t u);
// Number of U+000A units.
int CountNewlines(const wchar_t* p, int units);
// About the number of U+000A units, from samples spread over a long text
// (exact for a short one).
int EstimateNewlines(const wchar_t* p, int units);

// What a text to be inserted holds, gathered in one pass.
struct STextFacts {
    int newlines = 0;
    int pairs = 0;
    bool spaceBeforeNewline = false; // some U+000A directly follows a U+0020
};
// Validates units units as CountCharsChecked does and gathers their facts;
// false (facts undefined) at the first fault.
bool ScanText(const wchar_t* p, int units, STextFacts* facts);

// For each U+000A of p, at offset i, in order: starts[k] = unitBase + i + 1
// and charStarts[k] = charBase + i + 1 - (low surrogates before i), for
// k = 0 .. newlines - 1. newlines is the number of U+000A in p and pairs the
// number of surrogate pairs; no entry beyond them is written.
void IndexNewlines(const wchar_t* p, int units, int newlines, int pairs, int* starts,
                   int* charStarts, int unitBase, int charBase);
// The same, with the units copied to dst (which does not overlap p) in the
// same pass.
void CopyAndIndexNewlines(wchar_t* dst, const wchar_t* p, int units, int newlines, int pairs,
                          int* starts, int* charStarts, int unitBase, int charBase);

// Whether the processor has SSE2 (the block-wise paths need it).
bool HasSse2();

// dst[i] = src[i] + delta for i in 0..n-1; the ranges may overlap (as with
// memmove). Used to shift the entries of the line index.
void MoveAndAdd(int* dst, const int* src, int n, int delta);

} // namespace TextScan
} // namespace Inkwell
